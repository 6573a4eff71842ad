import { describe, expect, it } from "vitest";
import { fact, reportData } from "../testing/reportFixture";
import { packed, unpacked } from "./workerData";

const data = reportData([{ id: 1, given: "Łódź Пётр", surname: "Nguyễn", facts: [fact("BIRT", "1800")] }], [], { media: [] });

describe("the data's way to the report worker", () => {
  it.each(["load", "chartLoad", "bookLoad"] as const)("a %s message goes as text and comes back whole", (type) => {
    const posted = packed({ type, data });
    expect(posted).toEqual({ type, json: JSON.stringify(data) });
    expect(unpacked(structuredClone(posted))).toEqual({ type, data });
  });

  it("leaves every other message as it is", () => {
    const message = { type: "model", id: 3, request: { kind: "index" } };
    expect(unpacked(packed(message))).toBe(message);
  });
});
