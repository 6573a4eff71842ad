// The research tags of the tree, and those of the current person: choosing one attaches or
// removes it, and a new tag is attached to the person at once.
import { useRef, useState, type ReactNode } from "react";
import { invoke, useCommandAction, useCommandQuery } from "../backend/bridge";
import { Card } from "../controls/Card";
import { Notice } from "../controls/Notice";
import { useModernLook } from "../controls/look";
import { createLabel, NO_TAGS, splitTags, tagDot, tagHint, type ResearchTag } from "./tagText";

export interface ResearchTagsProps {
  revision: number;
  personId: number | null;
  // How the person reads in the headings and hints.
  personLabel: string | null;
}

function TagButton({ tag, attached, disabled, modern, onChoose }: { tag: ResearchTag; attached: boolean; disabled: boolean; modern: boolean; onChoose: () => void }) {
  const dot = tagDot(tag.color);
  return (
    <button type="button" className="research-tag" aria-pressed={attached} disabled={disabled} onClick={onChoose}>
      {dot && <span className="research-tag-dot" style={{ background: dot }} aria-hidden="true" />}
      {!modern && attached ? `✓ ${tag.name}` : tag.name}
    </button>
  );
}

function TagGroup({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <div className="research-tag-group" role="group" aria-label={heading}>
      <span className="research-tag-heading">{heading}: </span>
      {children}
    </div>
  );
}

export function ResearchTags({ revision, personId, personLabel }: ResearchTagsProps) {
  const modern = useModernLook();
  const [name, setName] = useState("");
  // The tag made by a create whose attaching then failed: a retry of the same name attaches it
  // rather than making a second tag of that name.
  const made = useRef<{ name: string; id: number } | null>(null);
  const target = personId === null ? null : { kind: "person", id: personId };
  const all = useCommandQuery<ResearchTag[]>("list_tags", {}, revision);
  const own = useCommandQuery<ResearchTag[]>("tags_for", { target }, revision, target !== null);
  const action = useCommandAction();
  const person = target === null ? null : personLabel;
  const [attached, others] = splitTags(all.data ?? [], own.data ?? []);
  // Until the person's own tags have come, a choice could not tell attaching from removing.
  const choosable = target !== null && own.data !== null && !action.busy;
  const choose = (tag: ResearchTag, isAttached: boolean) =>
    void action.run(() => invoke(isAttached ? "unlink_tag" : "link_tag", { tagId: tag.id, target }));
  const create = () =>
    void action.run(async () => {
      const wanted = name.trim();
      const id = made.current?.name === wanted ? made.current.id : await invoke<number>("create_tag", { name: wanted, color: null });
      made.current = { name: wanted, id };
      if (target) await invoke("link_tag", { tagId: id, target });
      made.current = null;
      setName("");
    });
  const button = (tag: ResearchTag, isAttached: boolean) => (
    <TagButton key={tag.id} tag={tag} attached={isAttached} disabled={!choosable} modern={modern} onChoose={() => choose(tag, isAttached)} />
  );
  const tags = all.data ?? [];
  const body = (
    <>
      <Notice error={action.error ?? all.error ?? own.error} onDismiss={action.clearError} />
      {tags.length === 0 ? (
        <p className="hint">{NO_TAGS}</p>
      ) : person !== null && modern ? (
        <>
          <TagGroup heading={`Attached to ${person}`}>{attached.map((tag) => button(tag, true))}</TagGroup>
          <TagGroup heading="Other tags">{others.map((tag) => button(tag, false))}</TagGroup>
        </>
      ) : (
        <div className="research-tag-group">{tags.map((tag) => button(tag, attached.includes(tag)))}</div>
      )}
      {tags.length > 0 && <p className="hint">{tagHint(person, modern)}</p>}
      <form
        className="research-tag-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (name.trim() !== "") create();
        }}
      >
        <input type="text" aria-label="New tag name" placeholder="New tag name" value={name} onChange={(event) => setName(event.currentTarget.value)} />
        <button type="submit" disabled={name.trim() === "" || action.busy}>
          {createLabel(person)}
        </button>
      </form>
    </>
  );
  if (!modern) return <Card title="Research tags">{body}</Card>;
  return (
    <section className="research-tags" aria-label="Research tags">
      <h2 className="m-heading">Research tags</h2>
      {body}
    </section>
  );
}
