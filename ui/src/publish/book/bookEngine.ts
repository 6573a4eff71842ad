// The book side of the report worker: holds the tree's data, plans the newest book (what it
// withholds, the names it masks, the report and chart items built under the book's privacy
// options, the files it needs), drafts person stories, and makes the book's PDF.
import type { DatePreferences } from "../../format/dateDisplay";
import { buildReport, kindTitleLabel, PeopleCache } from "../buildReport";
import { ChartBuilder } from "../charts/chartBuild";
import { chartKind } from "../charts/chartKinds";
import { makePdf } from "../pdfMaker";
import type { Picture } from "../pictures";
import { picturesOf } from "../pictures";
import { readForEngine, type LoadAnswer, type ReportData, type TreeLoad } from "../reportData";
import { displayNameOf, followingTitle, type PeopleModel } from "../reportModel";
import type { Book, BookItem } from "./bookModel";
import { buildBookChart, drawBookChart, failureText, type BookChart, type Portraits } from "./bookCharts";
import { bookDocument, type BookInputs, type Prepared } from "./bookDocument";
import { FilesHeld, type FilesUpdate } from "./heldFiles";
import { isPdfFile, peopleUnder, planBook, privacyOf, type BookPlan, type MaskedPlace, type Withheld } from "./bookPlan";
import { draftStory, type Story } from "./storyDraft";

export const PROGRESS_STEPS = 20;

export interface BookRequest {
  book: Book;
  currentYear: number;
  prefs: DatePreferences;
}

export type BookMessage =
  | { type: "bookLoad"; tree: TreeLoad }
  | { type: "bookPlan"; id: number; request: BookRequest }
  | { type: "bookStory"; id: number; request: BookRequest; personId: number }
  | { type: "bookPdf"; id: number; printed: number; files: FileUpdates; crop: boolean };

// The files a PDF prints, as updates of those the engine holds: pictures and PDF files' pages by
// media id, report pictures by media id, portraits (JPEG addresses) by person.
export interface FileUpdates {
  pictures: FilesUpdate<Prepared | null>;
  pdfPages: FilesUpdate<Prepared[] | null>;
  reportPictures: FilesUpdate<Picture>;
  portraits: FilesUpdate<string>;
}

export interface BookFiles {
  // Media ids of pictures (items and the background) and of PDF files the book prints.
  pictures: number[];
  pdfs: number[];
  // The report items' own pictures.
  reportPictures: number[];
  // The people whose portraits the chart items show, read with the book's private records or not.
  portraits: { people: number[]; includePrivate: boolean };
}

export type BookReply =
  | ({ type: "bookLoaded" } & LoadAnswer)
  | { type: "bookPlan"; id: number; name: string; withheld: Withheld[]; masked: MaskedPlace[]; files: BookFiles }
  | { type: "bookStory"; id: number; story: Story | null }
  | { type: "bookProgress"; id: number; share: number }
  | { type: "bookPdf"; id: number; bytes: Uint8Array }
  | { type: "bookFailed"; id: number; message: string };

export type BookPost = (reply: BookReply, transfer?: Transferable[]) => void;

export function isBookMessage(message: { type: string }): message is BookMessage {
  return message.type.startsWith("book");
}

interface Planned {
  request: BookRequest;
  plan: BookPlan;
  reports: BookInputs["reports"];
  charts: ReadonlyMap<string, BookChart>;
}

// An item title reading "{label} for {a name of the primary person}" follows the person's name.
function followedTitle(item: BookItem, data: ReportData, model: PeopleModel): string {
  if (item.type !== "report" && item.type !== "chart") return item.title;
  const rootId = item.definition.rootId;
  const person = rootId === null ? undefined : model.people.get(rootId);
  const record = data.people.find((entry) => entry.id === rootId);
  if (!person || !record) return item.title;
  const label = item.type === "report" ? kindTitleLabel(item.definition.kind, item.definition.options) : (chartKind(item.definition.kind)?.label ?? "");
  return followingTitle(item.title, label, (record.names ?? []).map(displayNameOf), person.name);
}

export class BookEngine {
  private data: ReportData | null = null;
  private cache: PeopleCache | null = null;
  private charts: ChartBuilder | null = null;
  private planned: Planned | null = null;
  private newest = 0;
  private readonly held = { pictures: new FilesHeld<Prepared | null>(), pdfPages: new FilesHeld<Prepared[] | null>(), reportPictures: new FilesHeld<Picture>(), portraits: new FilesHeld<string>() };

  constructor(private readonly post: BookPost) {}

  async handle(message: BookMessage): Promise<void> {
    if (message.type === "bookLoad") {
      const { data, answer } = readForEngine(message.tree);
      this.data = data;
      this.cache = data && new PeopleCache(data);
      this.charts = data && new ChartBuilder(data);
      this.planned = null;
      this.post({ type: "bookLoaded", ...answer });
      return;
    }
    this.newest = Math.max(this.newest, message.id);
    try {
      if (message.type === "bookPlan") this.plan(message.id, message.request);
      else if (message.type === "bookStory") this.story(message.id, message.request, message.personId);
      else await this.pdf(message);
    } catch (failure) {
      if (message.id === this.newest || message.type === "bookStory") this.post({ type: "bookFailed", id: message.id, message: failureText(failure) });
    }
  }

  private loaded(): { data: ReportData; cache: PeopleCache; charts: ChartBuilder } {
    if (!this.data || !this.cache || !this.charts) throw new Error("The book's data is not loaded");
    return { data: this.data, cache: this.cache, charts: this.charts };
  }

  private plan(id: number, request: BookRequest): void {
    const { data, cache, charts: builder } = this.loaded();
    const model = peopleUnder(cache, request.book, request.currentYear, request.prefs);
    const book = { ...request.book, items: request.book.items.map((item) => ({ ...item, title: followedTitle(item, data, model) })) };
    const privacy = privacyOf(book);
    const charts = new Map<string, BookChart>();
    const chartPeople = (item: Extract<BookItem, { type: "chart" }>) => {
      const chart = buildBookChart(builder, item.definition, privacy, request.currentYear, request.prefs);
      charts.set(item.id, chart);
      return "shown" in chart ? chart.shown : [];
    };
    const plan = planBook(book, data, model, chartPeople);
    const reports = new Map<string, { model: ReturnType<typeof buildReport>["model"]; options: Book["options"] }>();
    for (const item of plan.items) {
      if (item.type !== "report") continue;
      const options = { ...item.definition.options, ...privacy };
      const built = buildReport(data, { kind: item.definition.kind, options, primaryId: item.definition.rootId, currentYear: request.currentYear, prefs: request.prefs }, cache);
      reports.set(item.id, { model: built.model, options });
    }
    this.planned = { request: { ...request, book }, plan, reports, charts };
    this.post({ type: "bookPlan", id, name: plan.name, withheld: plan.withheld, masked: plan.masked, files: this.files(plan, request.book, reports, charts) });
  }

  private files(plan: BookPlan, book: Book, reports: BookInputs["reports"], charts: ReadonlyMap<string, BookChart>): BookFiles {
    const names = new Map((this.data?.media ?? []).map((media) => [media.id, media.file_name]));
    const pictures = new Set<number>();
    const pdfs = new Set<number>();
    for (const item of plan.items) {
      if (item.type !== "media" || !names.has(item.mediaId)) continue;
      (isPdfFile(names.get(item.mediaId)!) ? pdfs : pictures).add(item.mediaId);
    }
    const background = book.decoration.backgroundMediaId;
    if (background > 0 && names.has(background) && !isPdfFile(names.get(background)!)) pictures.add(background);
    const reportPictures = [...new Set([...reports.values()].flatMap((report) => picturesOf(report.model)))];
    const people = [...new Set([...charts.values()].flatMap((chart) => ("portraits" in chart ? chart.portraits : [])))];
    return { pictures: [...pictures], pdfs: [...pdfs], reportPictures, portraits: { people, includePrivate: book.options.includePrivate } };
  }

  private story(id: number, request: BookRequest, personId: number): void {
    const { data, cache } = this.loaded();
    const model = peopleUnder(cache, request.book, request.currentYear, request.prefs);
    const options = { ...request.book.options, scope: "all" as const };
    this.post({ type: "bookStory", id, story: draftStory(data, model, personId, options, request.currentYear, request.prefs) });
  }

  private async pdf(message: Extract<BookMessage, { type: "bookPdf" }>): Promise<void> {
    // The window counts on the files it sent being held, whatever becomes of this PDF.
    const pictures = this.held.pictures.apply(message.files.pictures);
    const pdfPages = this.held.pdfPages.apply(message.files.pdfPages);
    const reportPictures = this.held.reportPictures.apply(message.files.reportPictures);
    const portraits: Portraits = { pictures: Object.entries(this.held.portraits.apply(message.files.portraits)).map(([id, url]) => [Number(id), url]), crop: message.crop };
    const planned = this.planned;
    if (!planned) throw new Error("There is no book to make");
    const { book } = planned.request;
    const definition = bookDocument({
      plan: planned.plan,
      options: book.options,
      decoration: book.decoration,
      printed: new Date(message.printed),
      reports: planned.reports,
      charts: new Map([...planned.charts].map(([id, chart]) => [id, drawBookChart(chart, portraits)])),
      pictures,
      pdfPages,
      reportPictures,
    });
    let told = -1;
    const bytes = await makePdf(definition, (share) => {
      const step = Math.floor(share * PROGRESS_STEPS);
      if (message.id !== this.newest || step <= told) return;
      told = step;
      this.post({ type: "bookProgress", id: message.id, share });
    });
    if (message.id === this.newest) this.post({ type: "bookPdf", id: message.id, bytes }, [bytes.buffer]);
  }
}
