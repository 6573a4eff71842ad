// The default location of a new tree, which a destination field shows until the user types
// a path of their own.
import { useEffect, useRef, useState } from "react";
import { failureText, invoke } from "../backend/bridge";

// Asks for the default path of a tree named `name` (null asks nothing) and hands it to
// `onPath`; a reply for a name no longer asked about is dropped. Gives the last ask's failure.
export function useDefaultTreePath(name: string | null, onPath: (path: string) => void): string | null {
  const [error, setError] = useState<string | null>(null);
  const take = useRef(onPath);
  take.current = onPath;
  useEffect(() => {
    if (name === null) return;
    let current = true;
    setError(null);
    invoke<string>("default_tree_path", { name }).then(
      (path) => current && take.current(path),
      (failure) => current && setError(failureText(failure)),
    );
    return () => {
      current = false;
    };
  }, [name]);
  return error;
}
