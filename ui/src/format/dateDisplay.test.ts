import { describe, expect, it } from "vitest";
import { DEFAULT_DATE_PREFERENCES, displayDate, inputMonthFirst, lifeSpan, yearOf, type DatePreferences } from "./dateDisplay";

const style = (changes: Partial<DatePreferences>): DatePreferences => ({ ...DEFAULT_DATE_PREFERENCES, ...changes });

describe("displayDate", () => {
  it.each([
    ["5 MAR 2004", {}, "05 Mar 2004"],
    ["MAR 2004", {}, "Mar 2004"],
    ["2004", {}, "2004"],
    ["", {}, ""],
    ["ABT 1850", {}, "Abt. 1850"],
    ["BET 1850 AND 1860", {}, "Bet. 1850–1860"],
    ["EST BET 1800 AND 1810", {}, "Est. Bet. 1800–1810"],
    ["abt bet 1 jan 1800 and 1810", { about: "Circa", between: "Between" }, "Circa Between 01 Jan 1800–1810"],
    ["FROM 1850 TO 1860", {}, "From 1850 to 1860"],
    ["BEF 3 JUN 1900", { before: "Before" }, "Before 03 Jun 1900"],
    ["CAL 1700", { calculated: undefined }, "Cal. 1700"],
    ["TO 1700", {}, "To 1700"],
    ["44 B.C.", {}, "44 B.C."],
    ["50", {}, "50 A.D."],
    ["44 B.C.", { ancient: "BCE & CE" }, "44 BCE"],
    ["50", { ancient: "BCE & CE" }, "50 CE"],
    ["11 FEB 1718/19", {}, "11 Feb 1718/19"],
    ["5 MAR 2004", { month: "03" }, "05/03/2004"],
    ["5 MAR 2004", { month: "03", order: "mdy" }, "Mar 05 2004"],
    ["5 MAR 2004", { month: "3", day: "5", order: "mdy", inputOrder: "mdy" }, "3/5/2004"],
    ["5 MAR 2004", { month: "03", separator: "-", inputOrder: undefined }, "05-03-2004"],
    // A numeric month only where it cannot be misread: not for early years, double years or no day.
    ["5 MAR 99", { month: "03" }, "05 Mar 99 A.D."],
    ["11 FEB 1718/19", { month: "3" }, "11 Feb 1718/19"],
    ["MAR 2004", { month: "03" }, "Mar 2004"],
    ["5 MAR 2004", { day: "5." }, "5. Mar 2004"],
    ["5 MAR 2004", { day: "5.", separator: "-" }, "5-Mar-2004"],
    ["5 MAR 2004", { month: "MARCH", separator: "." }, "05.MARCH.2004"],
    ["5 MAR 2004", { month: "March", order: "mdy" }, "March 05 2004"],
    ["(about the war)", {}, "(about the war)"],
    ["@#DJULIAN@ 5 MAR 1700", {}, "@#DJULIAN@ 5 MAR 1700"],
    ["INT 1850 (census)", {}, "INT 1850 (census)"],
  ])("%s with %j shows %s", (text, changes, shown) => {
    expect(displayDate(text, style(changes))).toBe(shown);
  });
});

describe("the user's preferences", () => {
  it("are read when no style is given", async () => {
    const { setPreferences } = await import("../prefs/settingsStore");
    await setPreferences({ "dates.monthStyle": "3", "dates.dayStyle": "5", "dates.separator": "-" });
    expect(displayDate("5 MAR 2004")).toBe("5-3-2004");
    await setPreferences({ "dates.inputOrder": "mdy" });
    expect(displayDate("5 MAR 2004")).toBe("5-Mar-2004");
    expect(inputMonthFirst()).toBe(true);
  });
});

describe("years", () => {
  it.each([
    ["5 MAR 1850", 1850],
    ["ABT 850", 850],
    ["12345", 2345],
    ["0000", undefined],
    ["5 MAR 99", undefined],
    ["", undefined],
  ])("yearOf(%s) is %s", (text, year) => {
    expect(yearOf(text)).toBe(year);
  });

  it("joins birth and death years", () => {
    expect(lifeSpan("5 MAR 1850", "")).toBe("1850 – ");
    expect(lifeSpan("", "1901")).toBe(" – 1901");
    expect(lifeSpan("", "")).toBe("");
  });
});
