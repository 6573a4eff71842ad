import { describe, expect, it } from "vitest";
import { countsAsLiving, maskNames, nameWords, readableYear } from "./privacy";
import { fact } from "../testing/reportFixture";

describe("the readable year of a date", () => {
  it.each([
    ["1850", 1850],
    ["MAR 1850", 1850],
    ["12 MAR 1850", 1850],
    ["12 March 1850", 1850],
    ["12/03/1850", 1850],
    ["03/25/1850", 1850],
    ["31/31/1850", undefined],
    ["@#DJULIAN@ 1 JAN 1700", 1700],
    ["@#DGREGORIAN@ 1750", 1750],
    ["1710/11", 1711],
    ["1699/00", 1700],
    ["850", 850],
    ["99", undefined],
    ["BEF 1900", 1900],
    ["BEF. 1900", 1900],
    ["TO 1901", 1901],
    ["AFT 1800", undefined],
    ["BET 1850 AND 1860", 1860],
    ["BET 1850 AND sometime", undefined],
    ["FROM 1850 TO 1870", 1870],
    ["FROM 1850", undefined],
    ["1850-1870", 1870],
    ["1850–1870", 1870],
    ["ABT 1850", 1850],
    ["ABOUT 1850", 1850],
    ["CIRCA 1850", 1850],
    ["C. 1850", 1850],
    ["CAL 1850", 1850],
    ["EST BET 1840 AND 1845", 1845],
    ["ABT AFT 1850", undefined],
    ["INT 1850 (about the war)", 1850],
    ["INT BET 1850 AND 1860", undefined],
    ["in the spring", undefined],
    ["", undefined],
  ])("%j gives %s", (date, year) => {
    expect(readableYear(date)).toBe(year);
  });
});

describe("who counts as living", () => {
  it.each([
    ["no facts at all", [], true],
    ["born 30 years ago", [fact("BIRT", "1996")], true],
    ["born 30 years ago and buried", [fact("BIRT", "1996"), fact("BURI", "")], false],
    ["a probate only", [fact("PROB", "")], false],
    ["born exactly 100 years ago", [fact("BIRT", "1926")], false],
    ["born 99 years ago", [fact("BIRT", "1927")], true],
    ["an AFT birth only", [fact("BIRT", "AFT 1800")], true],
    ["christened long ago, birth unreadable", [fact("BIRT", "AFT 1990"), fact("CHR", "1801")], false],
    ["the earliest of several years counts", [fact("BAPM", "2000"), fact("BIRT", "1900")], false],
  ])("%s: %s", (_, facts, living) => {
    expect(countsAsLiving(facts, 2026)).toBe(living);
  });
});

describe("withheld names in a title", () => {
  const private_ = { words: nameWords("Anna Kowalska"), replacement: "Private" };
  const living = { words: nameWords("Jan Nowak"), replacement: "Living" };
  it.each([
    ["Letters of Anna Kowalska", "Letters of Private", ["Anna Kowalska"]],
    ["Letters of ANNA KOWALSKA and jan nowák", "Letters of Private and Living", ["ANNA KOWALSKA", "jan nowák"]],
    ["Anna and Kowalska apart", "Anna and Kowalska apart", []],
  ])("%j prints as %j", (title, printed, found) => {
    expect(maskNames(title, [private_, living], new Set())).toEqual({ text: printed, found });
  });

  it("leaves a name that someone shown in the report also bears", () => {
    expect(maskNames("Anna Kowalska", [private_], new Set(["anna kowalska"])).text).toBe("Anna Kowalska");
  });
});
