import { startPage } from "./pageStart";
import "./fonts.css";
import "./themes.css";
import "./controls.css";
import "./styles.css";

startPage(document.getElementById("root")!);
