// The Ahnentafel and Descendant reports in their two formats: a facts list or sentences.
import { ahnentafelTable, descendantsTable, generationsOf } from "./lineage";
import { ahnentafelNarrative, descendantsNarrative } from "./narratives";
import type { KindBuild, KindContext } from "./shared";

const inSentences = (context: KindContext) => context.options.genealogyFormat === "narrative";

export function ahnentafelReport(context: KindContext): KindBuild {
  return inSentences(context) ? ahnentafelNarrative(context, generationsOf(context)) : ahnentafelTable(context);
}

export function descendantsReport(context: KindContext): KindBuild {
  return inSentences(context) ? descendantsNarrative(context, generationsOf(context)) : descendantsTable(context);
}
