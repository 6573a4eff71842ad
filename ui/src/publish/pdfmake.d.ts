// The part of pdfmake's browser build that the page uses; the package ships no types.
declare module "pdfmake/build/pdfmake" {
  interface PdfMakeDocument {
    getBuffer(): Promise<Uint8Array>;
  }
  interface FontFaces {
    normal: string;
    bold: string;
    italics: string;
    bolditalics: string;
  }
  const pdfMake: {
    addVirtualFileSystem(files: Record<string, string>): void;
    addFonts(fonts: Record<string, FontFaces>): void;
    setUrlAccessPolicy(allowed: (url: string) => boolean): void;
    setProgressCallback(callback: ((share: number) => void) | null): void;
    createPdf(definition: object): PdfMakeDocument;
  };
  export default pdfMake;
}

declare module "pdfmake/build/vfs_fonts" {
  const files: Record<string, string>;
  export default files;
}

declare module "*/generated/noto-serif-vfs.js" {
  const files: Record<string, string>;
  export default files;
}
