// The search page on a site of the largest session, in headless Chromium:
// from the last keystroke to the list on the screen (the clock stops on the
// animation frame that shows it), and what the browser loaded for the query
// against the whole search index (what one index file would make it load).
//   node bench/searchbench.mjs SITE_DIR [RUNS]
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../tests/site/package.json"));
const puppeteer = require("puppeteer-core");
const [siteDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 7);
const indexBytes = fs.readdirSync(path.join(siteDir, "search"))
  .reduce((sum, f) => sum + fs.statSync(path.join(siteDir, "search", f)).size, 0);
// The most and least used words of the session's vocabulary, two words, and
// a word still being typed.
const queries = ["ka", "kaloren", "lomi kasa", "thbledor", "mi"];
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run"],
});
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
try {
  const tab = await browser.newPage();
  for (const query of queries) {
    const times = [], loads = [];
    let found = 0;
    for (let i = 0; i < runs; i++) {
      let loaded = 0;
      const count = (r) => {
        try { loaded += fs.statSync(fileURLToPath(r.url())).size; } catch { /* not a file */ }
      };
      await tab.goto(pathToFileURL(path.join(siteDir, "search.html")).href, { waitUntil: "load" });
      loaded = 0; // the page and the list of reviews, loaded before any query
      tab.on("response", count);
      await tab.type("#query", query.slice(0, -1));
      await tab.waitForFunction(() => document.getElementById("said").textContent !== "", { polling: "raf" });
      const shownBefore = await tab.evaluate(() => document.getElementById("said").textContent);
      await tab.evaluate(() => { document.getElementById("said").textContent = ""; });
      const ms = await tab.evaluate(async (last) => {
        const box = document.getElementById("query");
        const said = document.getElementById("said");
        const start = performance.now();
        box.value += last;
        box.dispatchEvent(new Event("input"));
        while (said.textContent === "") await new Promise((r) => requestAnimationFrame(r));
        await new Promise((r) => requestAnimationFrame(r));
        return performance.now() - start;
      }, query.slice(-1));
      tab.off("response", count);
      void shownBefore;
      found = await tab.evaluate(() => document.querySelectorAll("#results li").length);
      times.push(ms);
      loads.push(loaded);
    }
    console.log(`"${query}": ${found} reviews; list shown ${median(times).toFixed(1)} ms after the last key ` +
      `(min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)}, ${runs} runs); ` +
      `loaded for the query ${(Math.max(...loads) / 1024).toFixed(0)} KB of a ${(indexBytes / 1024).toFixed(0)} KB index`);
  }
} finally {
  await browser.close();
}
