// Runs the page-statusbar benchmark with the page's own build settings (Solid, jsdom).
import { pageBenchConfig } from "../page-bench-config.mts";

export default pageBenchConfig(import.meta.url);
