// The import rule of src/README.md, as the lint enforces it: planted imports that break it are
// refused with the rule's message, and those it allows pass.
import { ESLint } from "eslint";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const ui = fileURLToPath(new URL(".", import.meta.url));
// The planted files do not exist, which the circle check cannot follow; the tree itself is
// linted whole, circles included, by the "ui.lint" test.
const eslint = new ESLint({ cwd: ui, overrideConfig: { rules: { "import/no-cycle": "off" } } });

async function problems(file: string, text: string): Promise<string[]> {
  const [result] = await eslint.lintText(text, { filePath: `${ui}src/${file}` });
  return result.messages.map((message) => message.ruleId ?? message.message);
}

describe("the import rule", () => {
  it.each([
    ["an upward import", "controls/Planted.tsx", 'import { AppShell } from "../shell/AppShell";'],
    ["a view importing the shell", "people/Planted.tsx", 'import { runCommand } from "../shell/commands/commandTable";'],
    ["a view importing another view", "places/Planted.tsx", 'import { PeopleWorkspace } from "../people/PeopleWorkspace";'],
    ["a view importing the shell's styles", "publish/Planted.tsx", 'import "../shell/shell.css";'],
    ["the back end importing a preference", "backend/Planted.ts", 'import { getPreference } from "../prefs/settingsStore";'],
    ["a display helper importing a control", "format/Planted.ts", 'import { classes } from "../controls/look";'],
    ["the page's code importing a test helper", "format/Planted.ts", 'import { installFakeShell } from "../testing/fakeShell";'],
    ["the source dialogs importing a record editor", "sources/Planted.tsx", 'import { FactsPanel } from "../records/FactsPanel";'],
    ["the citation views importing a view", "citations/Planted.tsx", 'import { PeopleWorkspace } from "../people/PeopleWorkspace";'],
    ["a view importing a tool dialog", "people/Planted.tsx", 'import { EditFactTypeDialog } from "../tools/EditFactTypeDialog";'],
  ])("refuses %s", async (_case, file, line) => {
    expect(await problems(file, `${line}\n`)).toEqual(["import/no-restricted-paths"]);
  });

  it.each([
    ["the shell composing a view", "shell/Planted.tsx", 'import { PeopleWorkspace } from "../people/PeopleWorkspace";'],
    ["a view using the layers below", "people/Planted.tsx", 'import { invoke } from "../backend/bridge";\nimport { Pane } from "../controls/Pane";'],
    ["a test using its helpers", "format/Planted.test.ts", 'import { installFakeShell } from "../testing/fakeShell";'],
    ["the citation views opening a source dialog", "citations/Planted.tsx", 'import { SourceEditorDialog } from "../sources/SourceEditorDialog";'],
    ["the source dialogs using the citation records", "sources/Planted.tsx", 'import { RATINGS } from "../citations/model";'],
    ["a record editor holding the citation views", "records/Planted.tsx", 'import { FactCitationsPanel } from "../citations/FactCitationsPanel";'],
  ])("allows %s", async (_case, file, lines) => {
    expect(await problems(file, `${lines}\n`)).toEqual([]);
  });
});
