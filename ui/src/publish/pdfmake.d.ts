// The part of pdfmake's browser build that the page uses; the package ships no types.
declare module "pdfmake/build/pdfmake" {
  interface PdfMakeDocument {
    getBuffer(): Promise<Uint8Array>;
  }
  const pdfMake: {
    addVirtualFileSystem(files: Record<string, string>): void;
    setUrlAccessPolicy(allowed: (url: string) => boolean): void;
    createPdf(definition: object): PdfMakeDocument;
  };
  export default pdfMake;
}

declare module "pdfmake/build/vfs_fonts" {
  const files: Record<string, string>;
  export default files;
}
