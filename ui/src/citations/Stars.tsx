// A citation's rating drawn as four stars.
import { useModernLook } from "../controls/look";
import { litStars, ratingLabel } from "./model";

export function Stars({ certainty }: { certainty: number | null | undefined }) {
  const modern = useModernLook();
  const lit = litStars(certainty);
  const name = `Rating: ${ratingLabel(certainty)}`;
  return (
    <span className="citation-stars" role="img" aria-label={name} title={name} data-lit={lit}>
      {[0, 1, 2, 3].map((index) => (
        <span key={index} className={index < lit ? "lit" : "unlit"} aria-hidden="true">
          {index < lit || !modern ? "★" : "☆"}
        </span>
      ))}
    </span>
  );
}
