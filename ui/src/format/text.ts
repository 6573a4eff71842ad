// The product's name, and the sentence case its labels are written in.

export const PRODUCT_NAME = "Kivora";

// "Default Location for New Tree File:" becomes "Default location for new tree file:"; the
// first word, the product name and words of more capitals (GEDCOM, AKA) keep theirs.
export function sentenceCase(text: string): string {
  return text
    .split(" ")
    .map((word, index) => {
      if (index === 0 || !/^\p{Lu}\p{Ll}+\P{L}*$/u.test(word) || word.startsWith(PRODUCT_NAME)) return word;
      return word.toLowerCase();
    })
    .join(" ");
}
