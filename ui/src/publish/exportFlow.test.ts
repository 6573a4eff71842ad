import { beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";

const fake: FakeShell = installFakeShell();
const { exportFile, fileNameOf } = await import("./exportFlow");

let exports: Record<string, unknown>[];
let questions: string[];

function steps(answer: boolean) {
  return {
    kind: "csv",
    command: "report_export_csv",
    args: { csv: "a,b" },
    confirm: async (question: string) => {
      questions.push(question);
      return answer;
    },
  };
}

beforeEach(() => {
  exports = [];
  questions = [];
  fake.answer("choose_path", () => "/tmp/out.csv");
  fake.answer("export_path_exists", () => false);
});

describe("the export flow", () => {
  it("writes nothing when the dialog is cancelled", async () => {
    fake.answer("choose_path", () => null);
    fake.answer("report_export_csv", (args) => exports.push(args));
    expect(await exportFile(steps(true))).toBeNull();
    expect(exports).toEqual([]);
  });

  it("passes the dialog's own confirmation on as overwrite", async () => {
    fake.answer("export_path_exists", () => true);
    fake.answer("report_export_csv", (args) => exports.push(args));
    expect(await exportFile(steps(true))).toBe("/tmp/out.csv");
    expect(exports).toEqual([{ path: "/tmp/out.csv", csv: "a,b", overwrite: true }]);
  });

  it("counts a failed existence check as no file", async () => {
    fake.answer("export_path_exists", () => {
      throw "no";
    });
    fake.answer("report_export_csv", (args) => exports.push(args));
    await exportFile(steps(true));
    expect(exports[0].overwrite).toBe(false);
  });

  it.each([
    [true, "/tmp/out.csv", 2],
    [false, null, 1],
  ])("asks before replacing; answered %s it gives %s", async (answer, result, calls) => {
    fake.answer("report_export_csv", (args) => {
      exports.push(args);
      if (!args.overwrite) throw "Confirm overwrite: /tmp/out.csv exists";
      return null;
    });
    expect(await exportFile(steps(answer))).toBe(result);
    expect(questions).toEqual(["Replace the existing file “/tmp/out.csv”?"]);
    expect(exports).toHaveLength(calls);
  });

  it("hands any other failure to the caller", async () => {
    fake.answer("report_export_csv", () => {
      throw "disk full";
    });
    await expect(exportFile(steps(true))).rejects.toBe("disk full");
  });

  it("proposes a file name without the characters no file may hold", () => {
    expect(fileNameOf('Letters 1850/60: "A|B"?*<>\\\u0007', "pdf")).toBe("Letters 1850_60_ _A_B_______.pdf");
  });
});
