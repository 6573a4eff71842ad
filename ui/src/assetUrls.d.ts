// A module imported with "?url" is the address under which the build serves the file.
declare module "*?url" {
  const url: string;
  export default url;
}
