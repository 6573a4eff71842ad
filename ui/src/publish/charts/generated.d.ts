// The tables the build derives (scripts/helvetica-widths.mjs).
declare module "*/generated/helvetica-widths.js" {
  const widths: number[];
  export default widths;
}
