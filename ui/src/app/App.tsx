import { AppShell } from "../shell/AppShell";

// The page of every window is its application shell.
export function App() {
  return <AppShell />;
}
