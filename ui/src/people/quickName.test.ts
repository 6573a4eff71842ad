import { describe, expect, it } from "vitest";
import type { EditedName, Identity } from "../records/IdentityForm";
import { readTypedName, withTypedName } from "./quickName";

const ANNA = { given: "Anna", surname: "Berg" };

describe("reading a typed name", () => {
  it.each([
    ["Anna Maria /Berg/", ANNA, { given: "Anna Maria", surname: "Berg" }],
    ["  Anna   Maria  /van Berg/ ", ANNA, { given: "Anna Maria", surname: "van Berg" }],
    ["/Lund/", ANNA, { given: "", surname: "Lund" }],
    ["Berg", ANNA, { given: "", surname: "Berg" }],
    ["Karin Sofia Berg", ANNA, { given: "Karin Sofia", surname: "Berg" }],
    ["Anna von Lund", ANNA, { given: "Anna", surname: "von Lund" }],
    ["Karin", ANNA, { given: "Karin", surname: "" }],
    ["Karin de Lund", ANNA, { given: "Karin de", surname: "Lund" }],
    ["Olaf Lund", { given: "", surname: "" }, { given: "Olaf", surname: "Lund" }],
    ["Anna  Berg", ANNA, null],
    ["   ", ANNA, null],
  ])("%j over %j", (typed, current, read) => {
    expect(readTypedName(typed, current)).toEqual(read);
  });
});

const name = (given: string, preferred: boolean, more: Partial<EditedName> = {}): EditedName => ({ given, surname: "Berg", prefix: null, suffix: null, nickname: null, preferred, ...more });
const identity = (names: EditedName[]): Identity => ({ names, sex: "Female", private: false });

describe("putting the typed name in place", () => {
  it("changes the preferred name only, keeping its other parts", () => {
    const before = identity([name("Ann", false), name("Anna", true, { id: 4, nickname: "Nan", prefix: "Dr" })]);
    expect(withTypedName(before, { given: "Karin", surname: "" }).names).toEqual([name("Ann", false), { ...name("Karin", true, { id: 4, nickname: "Nan", prefix: "Dr" }), surname: null }]);
  });

  it("makes the first preferred when none was, and a preferred primary name when there is none", () => {
    expect(withTypedName(identity([name("Ann", false), name("Anna", false)]), { given: "Karin", surname: "Lund" }).names.map((each) => [each.given, each.surname, each.preferred])).toEqual([
      ["Karin", "Lund", true],
      ["Anna", "Berg", false],
    ]);
    expect(withTypedName(identity([]), { given: "Karin", surname: "Lund" }).names).toEqual([{ kind: "primary", given: "Karin", surname: "Lund", prefix: null, suffix: null, nickname: null, preferred: true }]);
  });
});
