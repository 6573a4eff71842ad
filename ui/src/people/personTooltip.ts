// The hover text of a person in the index and the family pane, asked for on the first hover
// over the person (once per person and revision), so that a long list asks for none up front.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../backend/bridge";
import { displayDate } from "../format/dateDisplay";
import { getPreference } from "../prefs/settingsStore";

export interface PersonTooltip {
  name: string;
  birth_date?: string | null;
  birth_place?: string | null;
  marriage_date?: string | null;
  marriage_place?: string | null;
  spouse?: string | null;
  death_date?: string | null;
  death_place?: string | null;
}

// The place without the home country at its end: "Oslo, Norway" is "Oslo" at home in Norway.
// Only a whole last part counts: "South Norway" stays as it is.
function withoutHome(place: string, homeCountry: string): string {
  const home = homeCountry.trim().toLowerCase();
  const parts = place.split(",");
  if (home === "" || parts.at(-1)?.trim().toLowerCase() !== home) return place;
  return parts.slice(0, -1).join(",").replace(/[\s,]+$/, "").trim();
}

function when(date: string | null | undefined, place: string | null | undefined, homeCountry: string): string {
  return [displayDate(date ?? ""), withoutHome((place ?? "").trim(), homeCountry)].filter(Boolean).join(", ");
}

// "Anna Berg B: 1890, Oslo M: 1912, Bergen (Per Dahl) D: 1970".
export function tooltipText(tip: PersonTooltip, homeCountry: string): string {
  const birth = when(tip.birth_date, tip.birth_place, homeCountry);
  const marriage = when(tip.marriage_date, tip.marriage_place, homeCountry);
  const death = when(tip.death_date, tip.death_place, homeCountry);
  const spouse = tip.spouse?.trim();
  return [tip.name?.trim() || "(unnamed)", birth && `B: ${birth}`, marriage && `M: ${marriage}`, spouse && `(${spouse})`, death && `D: ${death}`].filter(Boolean).join(" ");
}

export interface Tooltips {
  text: (id: number) => string | undefined;
  hover: (id: number) => void;
}

export function useTooltips(revision: number): Tooltips {
  const [texts, setTexts] = useState<ReadonlyMap<number, string>>(new Map());
  const asked = useRef(new Set<number>());
  const round = useRef(revision);
  useEffect(() => {
    round.current = revision;
    asked.current = new Set();
    setTexts(new Map());
  }, [revision]);
  const hover = useCallback((id: number) => {
    if (asked.current.has(id)) return;
    asked.current.add(id);
    const at = round.current;
    invoke<PersonTooltip>("person_tooltip", { personId: id }).then(
      (tip) => {
        if (at === round.current && tip) setTexts((before) => new Map(before).set(id, tooltipText(tip, String(getPreference("places.homeCountry")))));
      },
      () => {},
    );
  }, []);
  return { text: (id) => texts.get(id), hover };
}
