import { bench } from "vitest";
import { DEFAULT_DATE_PREFERENCES, displayDate } from "./dateDisplay";

const samples = ["5 MAR 2004", "ABT 1850", "BET 1850 AND 1860", "FROM 1 JAN 1900 TO 1910", "11 FEB 1718/19", "(unknown)"];
const dates = Array.from({ length: 100_000 }, (_, index) => samples[index % samples.length]);

bench("displayDate of 100,000 dates", () => {
  for (const date of dates) displayDate(date, DEFAULT_DATE_PREFERENCES);
});
