import { startPage } from "./pageStart";
import "./fonts.css";
import "../prefs/themes.css";
import "../controls/controls.css";
import "./styles.css";

startPage(document.getElementById("root")!);
