// English names of blood relationships, from the generations up from the first person to the
// common ancestor and down from it to the person described, as the back end's kinship terms
// name them.
import { generationOrdinal } from "./layouts/layoutInput";

type Words = [male: string, female: string, neutral: string];
const CHILD: Words = ["son", "daughter", "child"];
const PARENT: Words = ["father", "mother", "parent"];
const SIBLING: Words = ["brother", "sister", "sibling"];
const NEPHEW: Words = ["nephew", "niece", "niece/nephew"];
const UNCLE: Words = ["uncle", "aunt", "aunt/uncle"];

function word(words: Words, sex: string): string {
  return sex === "M" ? words[0] : sex === "F" ? words[1] : words[2];
}

function greatPrefix(count: number): string {
  return count <= 0 ? "" : count === 1 ? "great-" : `${generationOrdinal(count)} great-`;
}

function lineal(count: number, words: Words, sex: string): string {
  const base = word(words, sex);
  return count === 1 ? base : count === 2 ? `grand${base}` : `${greatPrefix(count - 2)}grand${base}`;
}

export function bloodTerm(up: number, down: number, half: boolean, sex: string): string {
  const h = half ? "half-" : "";
  if (up === 0 && down === 0) return "same person";
  if (up === 0) return lineal(down, CHILD, sex);
  if (down === 0) return lineal(up, PARENT, sex);
  if (up === 1 && down === 1) return `${h}${word(SIBLING, sex)}`;
  if (up === 1) return `${h}${greatPrefix(down - 2)}${word(NEPHEW, sex)}`;
  if (down === 1) return `${h}${greatPrefix(up - 2)}${word(UNCLE, sex)}`;
  const cousin = `${h}${generationOrdinal(Math.min(up, down) - 1)} cousin`;
  return up === down ? cousin : `${cousin} ${Math.abs(up - down)}x removed`;
}
