// Builds the report model of one kind from the loaded data, the options and the primary person:
// the shared rules (people, inclusion, title, messages) around the kind's own content.
import type { DatePreferences } from "../format/dateDisplay";
import { reportKind } from "./kinds/catalogue";
import { LIST_TYPE_LABELS } from "./kinds/individuals";
import type { ReportData } from "./reportData";
import { buildPeopleModel, includedPeople, maskedHeading, reportTitle, withheldWarning, type PeopleModel, type ReportModel } from "./reportModel";
import type { ReportOptions } from "./reportOptions";

export const NO_ROOT_MESSAGE = "Select a person to use as the root.";

export interface ReportRequest {
  kind: string;
  options: ReportOptions;
  primaryId: number | null;
  currentYear: number;
  prefs: DatePreferences;
}

export interface BuiltReport {
  model: ReportModel;
  // The privacy warning of the options pane, when the title or footer names a withheld person.
  warning: string | null;
}

export function kindTitleLabel(kind: string, options: ReportOptions): string {
  if (kind === "individuals") return LIST_TYPE_LABELS[options.listType];
  return reportKind(kind)?.label ?? kind;
}

// The people model depends only on the data and the privacy options: one is kept per load and
// reused while those stay the same.
export class PeopleCache {
  private key = "";
  private model: PeopleModel | null = null;

  constructor(private readonly data: ReportData) {}

  get(request: ReportRequest): PeopleModel {
    const { includePrivate, privatizeLiving } = request.options;
    const key = `${includePrivate}:${privatizeLiving}:${request.currentYear}:${JSON.stringify(request.prefs)}`;
    if (this.model === null || key !== this.key) {
      this.model = buildPeopleModel({ data: this.data, options: request.options, currentYear: request.currentYear, prefs: request.prefs });
      this.key = key;
    }
    return this.model;
  }
}

export function buildReport(data: ReportData, request: ReportRequest, cache: PeopleCache = new PeopleCache(data)): BuiltReport {
  const kind = reportKind(request.kind);
  if (!kind) throw new Error(`Unknown report kind ${request.kind}`);
  const { options } = request;
  const model = cache.get(request);
  const primary = request.primaryId === null ? null : (model.people.get(request.primaryId) ?? null);
  const label = kindTitleLabel(kind.key, options);
  const included = includedPeople(model, options, primary?.id ?? null);
  const title = maskedHeading(reportTitle(options, label, kind.requiresPrimary && primary ? primary.name : null), model, included);
  const footer = maskedHeading(options.footer.trim(), model, included);
  const base = { title: title.text, ...(footer.text ? { footer: footer.text } : {}), names: included.filter((person) => !person.masked).map((person) => person.name) };
  const warning = withheldWarning([...title.found, ...footer.found]);
  if (kind.requiresPrimary && !primary) return { model: { ...base, titleRule: true, blocks: [], message: NO_ROOT_MESSAGE }, warning };
  const built = kind.build({
    data,
    model,
    included,
    includedIds: new Set(included.map((person) => person.id)),
    primary,
    options,
    currentYear: request.currentYear,
    prefs: request.prefs,
  });
  return {
    model: { ...base, titleRule: built.titleRule ?? true, blocks: built.blocks, ...(built.message ? { message: built.message } : {}) },
    warning,
  };
}
