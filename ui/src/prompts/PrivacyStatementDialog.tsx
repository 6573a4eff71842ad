// The privacy statement: what stays on the computer, and each online service with the host this
// build sends to, what it receives and when.
import { DialogFrame } from "../controls/DialogFrame";
import {
  ANALYTICS_HOST,
  CRASH_HOST,
  feedHost,
  PRIVACY_CONTACT,
  PRIVACY_DATE,
  PRIVACY_POLICY,
  SATELLITE_TILES,
  STREET_TILES,
  UPDATE_FEED,
} from "../prefs/buildSettings";
import "./prompts.css";

export const NOT_USED = "Not used by this build";

// The build's settings the statement names; a test may give its own.
export interface PrivacySettings {
  updateHost: string | null;
  streetTilesHost: string | null;
  satelliteTilesHost: string | null;
  analyticsHost: string | null;
  crashHost: string | null;
  contact: string;
  policy: string;
  date: string;
}

export const BUILD_PRIVACY: PrivacySettings = {
  updateHost: feedHost(UPDATE_FEED),
  streetTilesHost: feedHost(STREET_TILES),
  satelliteTilesHost: feedHost(SATELLITE_TILES),
  analyticsHost: ANALYTICS_HOST,
  crashHost: CRASH_HOST || null,
  contact: PRIVACY_CONTACT,
  policy: PRIVACY_POLICY,
  date: PRIVACY_DATE,
};

interface Service {
  name: string;
  host: string | null;
  receives: string;
  when: string;
}

function services(settings: PrivacySettings): Service[] {
  return [
    {
      name: "Update check",
      host: settings.updateHost,
      receives: "Your IP address and, when you install an update, the download request.",
      when: "When you choose Help → Check for Updates…, or at start-up when checking for updates is on.",
    },
    {
      name: "Online street map tiles",
      host: settings.streetTilesHost,
      receives: "Your IP address and the map areas you view.",
      when: "Only while online map tiles are switched on in the Places workspace.",
    },
    {
      name: "Online satellite map tiles",
      host: settings.satelliteTilesHost,
      receives: "Your IP address and the map areas you view.",
      when: "Only while online map tiles are switched on in the Places workspace.",
    },
    {
      name: "Online place search",
      host: null,
      receives: "Your IP address and the place name looked up, with up to eight simplified versions of it.",
      when: "Only while online place search is switched on, or for a single lookup that you ask for.",
    },
    {
      name: "Usage statistics",
      host: settings.analyticsHost,
      receives:
        "Your IP address, the application version, operating system and locale, and which features are used, with counts and choices (such as that a GEDCOM import added 120 people). No device identifier.",
      when: "Only while “Share anonymous usage statistics” is on.",
    },
    {
      name: "Crash reports",
      host: settings.crashHost,
      receives:
        "Your IP address and, on a crash or unexpected error, the error message, where in the program it happened, the application version and operating system. The home folder, file names and the computer's name are removed first, and an error message that could quote your tree is left out.",
      when: "Only while “Send crash reports” is on.",
    },
    {
      name: "Web links",
      host: "your web browser",
      receives: "Whatever the site you open receives from your browser.",
      when: "When you open a web link; it opens in your web browser.",
    },
  ];
}

export function PrivacyStatementDialog({ onClose, settings = BUILD_PRIVACY }: { onClose: () => void; settings?: PrivacySettings }) {
  const questions = settings.contact !== "" || settings.policy !== "";
  return (
    <DialogFrame
      title="Privacy"
      className="privacy-statement"
      onClose={onClose}
      footer={
        <div className="dialog-actions">
          <span className="spacer" />
          <button type="button" className="primary" autoFocus data-autofocus onClick={onClose}>
            OK
          </button>
        </div>
      }
    >
      <p>
        Your trees stay on your computer, in files you choose. Kivora has no accounts and no advertising, and its maker never receives your
        trees. Usage statistics and crash reports are sent only when you turn them on.
      </p>
      <h3>When Kivora uses the internet</h3>
      <p>Kivora works fully offline. Each online feature below is off until you use it or turn it on.</p>
      <dl className="privacy-services" aria-label="Online services">
        {services(settings).map((service) => (
          <div key={service.name}>
            <dt>
              {service.name}: {service.host ?? NOT_USED}
            </dt>
            <dd>
              {service.receives} {service.when}
            </dd>
          </div>
        ))}
      </dl>
      <p>No tree data is ever sent.</p>
      <h3>Information you type in</h3>
      <p>
        E-mail and postal addresses and phone numbers are kept on your computer. They appear in reports or GEDCOM exports only when you
        include them, and are never sent.
      </p>
      <h3>Files you share</h3>
      <p>
        Exports, backups, PDFs and printouts go where you send them. The living and private options decide what goes in them.
      </p>
      {questions && (
        <>
          <h3>Questions</h3>
          {settings.contact !== "" && <p>Write to {settings.contact}.</p>}
          {settings.policy !== "" && <p>The full policy is at {settings.policy}.</p>}
        </>
      )}
      {settings.date !== "" && <p className="hint">Last updated {settings.date}</p>}
    </DialogFrame>
  );
}
