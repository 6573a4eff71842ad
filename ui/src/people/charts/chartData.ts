// The tree chart's data: which command a layout asks, and the chart laid out from its reply.
// A reply is laid out only for the request it answers, so that a layout never meets the other
// command's reply; meanwhile the chart shown before stays.
import { useEffect, useMemo, useRef, useState } from "react";
import { failureText, invoke } from "../../backend/bridge";
import type { AncestorNode, DescendantNode } from "../../backend/records";
import type { TreeChart } from "./chartCells";
import type { ChartLayout } from "./chartSettings";
import { descendantChart } from "./descendantLayout";
import { fanChart } from "./fanLayout";
import { familyChart, pedigreeChart } from "./pedigreeLayout";

// The family view always shows two generations: the person's and the parents'.
const FAMILY_GENERATIONS = 2;

type Request =
  | { command: "ancestor_tree"; args: { personId: number; depth: number } }
  | { command: "descendant_tree"; args: { personId: number; depth: number } };

// The commands count the generations beyond the person; the chart counts the person's own.
export function chartRequest(personId: number, layout: ChartLayout, generations: number): Request {
  const depth = (layout === "family" ? FAMILY_GENERATIONS : generations) - 1;
  return { command: layout === "descendants" ? "descendant_tree" : "ancestor_tree", args: { personId, depth } };
}

export function layoutChart(layout: ChartLayout, reply: AncestorNode | DescendantNode, generations: number): TreeChart {
  switch (layout) {
    case "descendants":
      return descendantChart(reply as DescendantNode, generations);
    case "family":
      return familyChart(reply as AncestorNode);
    case "fan":
      return fanChart(reply as AncestorNode, generations);
    default:
      return pedigreeChart(reply as AncestorNode, generations);
  }
}

export interface ChartData {
  chart: TreeChart | null;
  error: string | null;
  dismissError: () => void;
}

export function useChartData(personId: number | null, layout: ChartLayout, generations: number, revision: number): ChartData {
  const request = personId === null ? null : chartRequest(personId, layout, generations);
  const key = request ? JSON.stringify(request) : null;
  const [answer, setAnswer] = useState<{ key: string; reply: AncestorNode | DescendantNode } | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (key === null) return;
    const { command, args } = JSON.parse(key) as Request;
    let current = true;
    setError(null);
    invoke<AncestorNode | DescendantNode>(command, args).then(
      (reply) => current && setAnswer({ key, reply }),
      (failure) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [key, revision]);
  const reply = answer && answer.key === key ? answer.reply : null;
  const fresh = useMemo(() => (reply ? layoutChart(layout, reply, generations) : null), [reply, layout, generations]);
  // The chart shown before stays while the next one is asked: its boxes are changed in place
  // instead of the whole drawing going and coming back.
  const last = useRef<TreeChart | null>(null);
  if (fresh) last.current = fresh;
  const chart = key === null || error !== null ? null : (fresh ?? last.current);
  return { chart, error, dismissError: () => setError(null) };
}
