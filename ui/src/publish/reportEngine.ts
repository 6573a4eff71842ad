// The report engine: holds the loaded data, builds report models and turns the newest one into
// a PDF. It runs in a module worker (reportWorker.ts), so that a long report never holds up the
// window; the page posts the data once a load, then requests, and a newer request supersedes an
// older one.
import { buildReport, PeopleCache, type ReportRequest } from "./buildReport";
import { reportCsv } from "./csv";
import { reportDocument, type DocumentOptions } from "./pdfDocument";
import { makePdf } from "./pdfMaker";
import { picturesOf, type Pictures } from "./pictures";
import type { ReportData } from "./reportData";
import { modelRowCount, type ReportModel } from "./reportModel";
// The worker has no bridge: a failure is its message.
export const PROGRESS_STEPS = 20;

const failureText = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

// What the window needs of a model; the model itself stays here, as copying a large one into the
// window held it for tens of milliseconds.
export interface ModelSummary {
  title: string;
  message: string | null;
  // The media items whose pictures the PDF draws.
  pictures: number[];
}

export type EngineMessage =
  | { type: "load"; data: ReportData }
  | { type: "model"; id: number; request: ReportRequest }
  | { type: "pdf"; id: number; options: DocumentOptions; printed: number; pictures?: Pictures }
  // The newest model as CSV text.
  | { type: "csv"; id: number };

export type EngineReply =
  | { type: "model"; id: number; summary: ModelSummary; warning: string | null; rows: number }
  | { type: "progress"; id: number; share: number }
  | { type: "pdf"; id: number; bytes: Uint8Array }
  | { type: "csv"; id: number; csv: string }
  | { type: "failed"; id: number; message: string };

export type Post = (reply: EngineReply, transfer?: Transferable[]) => void;

export class ReportEngine {
  private data: ReportData | null = null;
  private cache: PeopleCache | null = null;
  private model: ReportModel | null = null;
  private newest = 0;

  constructor(private readonly post: Post) {}

  async handle(message: EngineMessage): Promise<void> {
    if (message.type === "load") {
      this.data = message.data;
      this.cache = new PeopleCache(message.data);
      this.model = null;
      return;
    }
    if (message.type === "csv") return this.makeCsv(message.id);
    this.newest = Math.max(this.newest, message.id);
    try {
      if (message.type === "model") this.buildModel(message.id, message.request);
      else await this.makeDocument(message.id, message.options, message.printed, message.pictures);
    } catch (failure) {
      if (message.id === this.newest) this.post({ type: "failed", id: message.id, message: failureText(failure) });
    }
  }

  // A CSV request supersedes nothing: it answers with its own id, its failure too.
  private makeCsv(id: number): void {
    try {
      if (!this.model) throw new Error("There is no report to export");
      this.post({ type: "csv", id, csv: reportCsv(this.model) });
    } catch (failure) {
      this.post({ type: "failed", id, message: failureText(failure) });
    }
  }

  private buildModel(id: number, request: ReportRequest): void {
    if (!this.data || !this.cache) throw new Error("The report's data is not loaded");
    const built = buildReport(this.data, request, this.cache);
    this.model = built.model;
    const { title, message } = built.model;
    this.post({ type: "model", id, summary: { title, message: message ?? null, pictures: picturesOf(built.model) }, warning: built.warning, rows: modelRowCount(built.model) });
  }

  private async makeDocument(id: number, options: DocumentOptions, printed: number, pictures: Pictures = {}): Promise<void> {
    const model = this.model;
    if (!model) throw new Error("There is no report to make");
    // Each message redraws the window's progress line, so only every twentieth of the way is told.
    let told = -1;
    const bytes = await makePdf(reportDocument({ model, options, printed: new Date(printed), pictures }), (share) => {
      const step = Math.floor(share * PROGRESS_STEPS);
      if (id !== this.newest || step <= told) return;
      told = step;
      this.post({ type: "progress", id, share });
    });
    if (id === this.newest) this.post({ type: "pdf", id, bytes }, [bytes.buffer]);
  }
}
