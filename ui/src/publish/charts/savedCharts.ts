// Saved charts and chart settings as the tree keeps them: saved charts in a list like saved
// reports (entries without a text name or of an unknown kind dropped, a missing id the name),
// the settings for new charts as one object from chart kind to options.
import { failureText, invoke } from "../../backend/bridge";
import { CHART_TEMPLATES, changeSavedList, entryId, SAVED_CHARTS } from "../savedLists";
import { chartKind, type ChartKey } from "./chartKinds";
import { defaultChartOptions, readChartOptions, templateOf, type ChartOptions } from "./chartOptions";

export interface SavedChart {
  id: string;
  name: string;
  kind: ChartKey;
  rootId: number | null;
  options: ChartOptions;
}

export function readSavedCharts(entries: readonly Record<string, unknown>[]): SavedChart[] {
  return entries.flatMap((entry) => {
    const kind = typeof entry.kind === "string" ? chartKind(entry.kind) : undefined;
    if (typeof entry.name !== "string" || !kind) return [];
    const rootId = typeof entry.rootId === "number" && Number.isInteger(entry.rootId) ? entry.rootId : null;
    return [{ id: entryId(entry)!, name: entry.name, kind: kind.key, rootId, options: readChartOptions(entry.options, kind.key) }];
  });
}

export type Templates = Partial<Record<ChartKey, Record<string, unknown>>>;

// An unreadable setting, a key that is no chart kind or a value that is no object is ignored.
export function readTemplates(text: string | null | undefined): Templates {
  if (typeof text !== "string" || text.trim() === "") return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) return {};
  const templates: Templates = {};
  for (const [key, options] of Object.entries(value as Record<string, unknown>)) {
    if (chartKind(key) && options !== null && typeof options === "object" && !Array.isArray(options)) templates[key as ChartKey] = options as Record<string, unknown>;
  }
  return templates;
}

export function savedChartName(typed: string, options: ChartOptions, chartTitle: string | null, label: string): string {
  return typed.trim() || options.title.trim() || chartTitle || label;
}

export async function saveChart(entry: SavedChart): Promise<Record<string, unknown>[]> {
  return changeSavedList(SAVED_CHARTS, { put: { ...entry } });
}

async function readTemplateSetting(): Promise<Templates> {
  try {
    return readTemplates(await invoke<string | null>("ui_setting_get", { name: CHART_TEMPLATES }));
  } catch (failure) {
    throw failureText(failure);
  }
}

// Stores the options, less the title and Relation from, as the settings for new charts of the
// kind; the other kinds' settings are read afresh and kept.
export async function saveSettings(kind: ChartKey, options: ChartOptions): Promise<string> {
  const templates = await readTemplateSetting();
  templates[kind] = templateOf(options);
  await invoke("ui_setting_set", { name: CHART_TEMPLATES, value: JSON.stringify(templates) });
  return `Saved these settings for new ${chartKind(kind)!.label}s in this tree.`;
}

export type Applied = { options: ChartOptions; message: string } | { options: null; message: string };

// The kind's stored settings over its defaults, keeping the current title and Relation from.
export async function savedSettings(kind: ChartKey, current: ChartOptions): Promise<Applied> {
  const stored = (await readTemplateSetting())[kind];
  if (!stored) return { options: null, message: `No settings are saved for the ${chartKind(kind)!.label} yet. Use Save Settings first.` };
  return { options: { ...readChartOptions(stored, kind), title: current.title, relationFrom: current.relationFrom }, message: "Applied the saved settings." };
}

export function defaultSettings(kind: ChartKey, current: ChartOptions): ChartOptions {
  return { ...defaultChartOptions(kind), relationFrom: current.relationFrom };
}
