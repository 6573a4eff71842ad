// The seven colour themes, the two looks and the two densities, applied as attributes of the
// document's root element; the style sheet picks every colour and size by them.
import { useEffect, useSyncExternalStore } from "react";
import { getPreference, usePreference } from "./settingsStore";

export type ThemeBase = "light" | "dark";

export interface ThemeDefinition {
  id: string;
  label: string;
  base: ThemeBase | null;
  variant: string | null;
}

export const THEMES: readonly ThemeDefinition[] = [
  { id: "system", label: "System", base: null, variant: null },
  { id: "light", label: "Light", base: "light", variant: null },
  { id: "dark", label: "Dark", base: "dark", variant: null },
  { id: "sepia", label: "Sepia", base: "light", variant: "sepia" },
  { id: "slate", label: "Slate", base: "dark", variant: "slate" },
  { id: "contrast", label: "High Contrast Light", base: "light", variant: "contrast" },
  { id: "contrast-dark", label: "High Contrast Dark", base: "dark", variant: "contrast" },
];

export const THEME_LABELS: Readonly<Record<string, string>> = Object.fromEntries(THEMES.map((theme) => [theme.id, theme.label]));

export interface ResolvedTheme {
  definition: ThemeDefinition;
  base: ThemeBase;
  variant: string | null;
}

export function resolveTheme(id: string, systemDark: boolean): ResolvedTheme {
  const definition = THEMES.find((theme) => theme.id === id) ?? THEMES[0];
  return { definition, base: definition.base ?? (systemDark ? "dark" : "light"), variant: definition.variant };
}

export function applyTheme(root: HTMLElement, theme: ResolvedTheme): void {
  root.setAttribute("data-theme", theme.base);
  if (theme.variant === null) root.removeAttribute("data-theme-variant");
  else root.setAttribute("data-theme-variant", theme.variant);
}

export function applyLook(root: HTMLElement, look: { interface: string; density: string }): void {
  root.setAttribute("data-interface", look.interface);
  root.setAttribute("data-density", look.density);
}

// --- The computer's appearance --------------------------------------------------------------

const DARK_QUERY = "(prefers-color-scheme: dark)";

function darkQuery(): MediaQueryList | undefined {
  return typeof globalThis.matchMedia === "function" ? globalThis.matchMedia(DARK_QUERY) : undefined;
}

export function systemPrefersDark(): boolean {
  return darkQuery()?.matches ?? false;
}

function subscribeAppearance(listener: () => void): () => void {
  const query = darkQuery();
  if (!query) return () => {};
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}

export function useSystemDark(): boolean {
  return useSyncExternalStore(subscribeAppearance, systemPrefersDark);
}

// --- Applying -------------------------------------------------------------------------------

// Before the first view is drawn, so the first paint already has the right colours.
export function applyStoredLook(root: HTMLElement = document.documentElement): void {
  applyTheme(root, resolveTheme(getPreference("general.theme"), systemPrefersDark()));
  applyLook(root, { interface: getPreference("general.interface"), density: getPreference("general.interfaceDensity") });
}

// Keeps the root attributes in step with the preferences and the computer's appearance.
export function useLookAttributes(root: HTMLElement = document.documentElement): void {
  const [theme] = usePreference("general.theme");
  const [look] = usePreference("general.interface");
  const [density] = usePreference("general.interfaceDensity");
  const systemDark = useSystemDark();
  useEffect(() => applyTheme(root, resolveTheme(theme, systemDark)), [root, theme, systemDark]);
  useEffect(() => applyLook(root, { interface: look, density }), [root, look, density]);
}
