// Saving a text the page made as a file, through the browser's download (the window asks
// where with its native save dialog).

export function downloadText(name: string, text: string, type = "application/json"): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The download has taken the data once the click's navigation is under way.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
