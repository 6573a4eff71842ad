// The look the controls draw in, read live, and the joining of class names.
import { usePreference } from "../prefs/settingsStore";

export function useModernLook(): boolean {
  return usePreference("general.interface")[0] === "modern";
}

export function classes(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(" ");
}
