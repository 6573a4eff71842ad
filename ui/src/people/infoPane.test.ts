import { describe, expect, it } from "vitest";
import { infoPaneValue, readInfoPane } from "./infoPane";

describe("reading the person pane's facts", () => {
  it.each([
    ["nothing stored", null, ["BIRT", "DEAT"], ["MARR"]],
    ["text that does not parse", "{individual:", ["BIRT", "DEAT"], ["MARR"]],
    ["chosen facts after the fixed ones", '{"individual":["BURI","OCCU"],"shared":["DIV"]}', ["BIRT", "DEAT", "BURI", "OCCU"], ["MARR", "DIV"]],
    ["the fixed ones where the user put them", '{"individual":["BURI","DEAT","BIRT"],"shared":["DIV","MARR"]}', ["BURI", "DEAT", "BIRT"], ["DIV", "MARR"]],
    ["Marriage among the individual facts", '{"individual":["MARR","BURI"],"shared":[]}', ["BIRT", "DEAT", "BURI"], ["MARR"]],
    ["repeats, name, sex and other values dropped", '{"individual":["BURI","NAME","BURI",7,"SEX",null],"shared":["BIRT","DIV","DIV"]}', ["BIRT", "DEAT", "BURI"], ["MARR", "DIV"]],
    ["a list that is no list", '{"individual":"BURI","shared":["DIV"]}', ["BIRT", "DEAT"], ["MARR", "DIV"]],
  ])("%s", (_label, text, individual, shared) => {
    expect(readInfoPane(text)).toEqual({ individual, shared });
  });

  it("stores the default lists as no setting at all, any other as JSON", () => {
    expect(infoPaneValue(readInfoPane(null))).toBeNull();
    expect(infoPaneValue({ individual: ["DEAT", "BIRT"], shared: ["MARR"] })).toBe('{"individual":["DEAT","BIRT"],"shared":["MARR"]}');
    expect(infoPaneValue({ individual: ["BIRT", "DEAT", "BURI"], shared: ["MARR"] })).toBe('{"individual":["BIRT","DEAT","BURI"],"shared":["MARR"]}');
  });
});
