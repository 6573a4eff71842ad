// The Media Item, Media Usage and Photo Album reports, and which media items a report may show.
import type { ReportMedia } from "../reportData";
import type { Group, GroupLine } from "../reportModel";
import { recordLabeler } from "./recordLabels";
import type { KindBuild, KindContext } from "./shared";

const PICTURE = /\.(?:png|jpe?g|gif|bmp|webp)$/i;

// Items not private (unless included) whose links can all be labelled and one of whose links is
// included; items without links only for a report on everyone that privatizes nobody.
export function visibleMedia(context: KindContext): ReportMedia[] {
  const labeler = recordLabeler(context);
  const { options } = context;
  return (context.data.media ?? []).filter((item) => {
    if (item.private && !options.includePrivate) return false;
    if (item.links.length === 0) return options.scope === "all" && !options.privatizeLiving;
    if (item.links.some((link) => link.private && !options.includePrivate)) return false;
    return item.links.every((link) => labeler.label(link.kind, link.id) !== null) && item.links.some((link) => labeler.included(link.kind, link.id));
  });
}

export const mediaCaption = (item: ReportMedia) => (item.caption ?? "").trim() || item.file_name;

function mediaGroups(context: KindContext, items: ReportMedia[], pictures: boolean): KindBuild {
  const labeler = recordLabeler(context);
  const list: Group[] = items.map((item) => {
    const lines: GroupLine[] = [{ indent: 0, label: "File: ", text: item.file_name }];
    if ((item.date_text ?? "").trim()) lines.push({ indent: 0, label: "Date: ", text: item.date_text!.trim() });
    if ((item.description ?? "").trim()) lines.push({ indent: 0, label: "Description: ", text: item.description!.trim() });
    for (const link of item.links) {
      const label = labeler.label(link.kind, link.id);
      if (label !== null) lines.push({ indent: 0, label: "Used by: ", text: label });
    }
    return { heading: mediaCaption(item), ...(pictures ? { picture: { mediaId: item.id, guid: item.guid } } : {}), lines, divider: true };
  });
  return { blocks: [{ type: "groups", groups: list }] };
}

export function mediaItemReport(context: KindContext): KindBuild {
  const items = visibleMedia(context);
  const chosen = context.options.mediaId === 0 ? items[0] : items.find((item) => item.id === context.options.mediaId);
  return mediaGroups(context, chosen ? [chosen] : [], true);
}

export function mediaUsageReport(context: KindContext): KindBuild {
  return mediaGroups(context, visibleMedia(context), false);
}

export function photoAlbumReport(context: KindContext): KindBuild {
  const primary = context.primary;
  if (!primary) return { blocks: [] };
  const items = visibleMedia(context).filter((item) => PICTURE.test(item.file_name) && item.links.some((link) => link.kind === "person" && link.id === primary.id));
  return mediaGroups(context, items, true);
}
