// The filtered pictures one after another, by the clock or by the arrow keys and space.
import { useEffect, useRef, useState } from "react";
import { DialogFrame } from "../controls/DialogFrame";
import { Field } from "../controls/Field";
import { AttachmentPreview } from "./AttachmentPreview";
import { itemName, type MediaRow } from "./mediaModel";
import { DEFAULT_SECONDS, secondsPerSlide, slideKey, stepIndex } from "./slideshow";

export function SlideshowDialog({ pictures, startId, onClose }: { pictures: readonly MediaRow[]; startId: number | null; onClose: () => void }) {
  const [index, setIndex] = useState(() => Math.max(0, pictures.findIndex((item) => item.id === startId)));
  const [playing, setPlaying] = useState(true);
  const [secondsText, setSecondsText] = useState(String(DEFAULT_SECONDS));
  const seconds = secondsPerSlide(secondsText);
  const count = pictures.length;
  const step = (by: 1 | -1) => setIndex((at) => stepIndex(at, count, by));

  useEffect(() => {
    if (!playing || count === 0) return;
    const timer = setInterval(() => setIndex((at) => stepIndex(at, count, 1)), seconds * 1000);
    return () => clearInterval(timer);
  }, [playing, seconds, count, index]);

  const keys = useRef<(event: KeyboardEvent) => void>(() => {});
  keys.current = (event) => {
    const action = slideKey(event.key, event.target);
    if (action === null || count === 0) return;
    event.preventDefault();
    if (action === "toggle") setPlaying((on) => !on);
    else step(action === "next" ? 1 : -1);
  };
  useEffect(() => {
    const listener = (event: KeyboardEvent) => keys.current(event);
    document.addEventListener("keydown", listener);
    return () => document.removeEventListener("keydown", listener);
  }, []);

  const slide = pictures[Math.min(index, count - 1)];
  const following = pictures[stepIndex(index, count, 1)];
  const next = following && following !== slide ? following : null;
  return (
    <DialogFrame title="Slideshow" onClose={onClose} size="wide" className="media-slideshow">
      {slide ? (
        <>
          {/* Holds the focus at first, so that space plays and pauses rather than pressing a button. */}
          <div className="media-slide" tabIndex={-1} data-autofocus>
            {/* The next slide is loaded unseen, and stays the same element once it is shown. */}
            {[slide, next].map(
              (item) =>
                item && (
                  <div key={item.id} className={item === slide ? "media-slide-current" : "media-slide-next"} aria-hidden={item !== slide || undefined}>
                    <AttachmentPreview item={item} />
                  </div>
                ),
            )}
          </div>
          <p className="media-slide-line" aria-live="polite">{`${itemName(slide)} · ${index + 1} / ${count}`}</p>
          <div className="dialog-actions media-slide-controls">
            <button type="button" onClick={() => step(-1)}>
              Previous slide
            </button>
            <button type="button" onClick={() => setPlaying((on) => !on)}>
              {playing ? "Pause" : "Play"}
            </button>
            <button type="button" onClick={() => step(1)}>
              Next slide
            </button>
            <Field label="Seconds per slide">
              <input type="number" min={1} max={60} step={1} value={secondsText} onChange={(event) => setSecondsText(event.currentTarget.value)} />
            </Field>
          </div>
        </>
      ) : (
        <p className="hint">No available photos match the collection filters.</p>
      )}
    </DialogFrame>
  );
}
