// Checks a site written by `critora-pages site` as its readers meet it:
//   node check.mjs SITE_DIR SITE_URL [--search WORD=PAGE ...] [--report FILE]
// The Nu validator over every page; axe-core in Chromium on every page at
// phone and desktop widths, light and dark; no sideways scroll on a phone;
// the feed read as Atom and the sitemap, every link leading to a written
// page; the search page typed into. Exits 1 with what failed.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const [siteDir, siteUrl, ...rest] = process.argv.slice(2);
const searches = [];
let reportFile = null;
for (let i = 0; i < rest.length; i++) {
  if (rest[i] === "--search") {
    const [word, page] = rest[++i].split("=");
    searches.push({ word, pages: page ? page.split(",") : [] });
  } else if (rest[i] === "--report") {
    reportFile = rest[++i];
  }
}
const failures = [];
const report = { validatorErrors: 0, axeViolations: 0, pages: 0, searches: [] };
const fail = (what) => { failures.push(what); console.error("FAIL " + what); };

const pages = fs.readdirSync(siteDir).filter((f) => /\.html?$/.test(f)).sort();
report.pages = pages.length;

// The Nu validator, errors only.
const vnu = path.join(here, "node_modules/vnu-jar/build/dist/vnu.jar");
let vnuOut = "";
try {
  vnuOut = execFileSync("java", ["-jar", vnu, "--errors-only", "--format", "json",
    ...pages.map((p) => path.join(siteDir, p))], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
} catch (e) {
  vnuOut = (e.stdout || "") + (e.stderr || "");
}
const messages = vnuOut.trim() ? JSON.parse(vnuOut.trim()).messages : [];
// The style sheet, read by the validator's CSS checker.
let cssOut = "";
try {
  cssOut = execFileSync("java", ["-jar", vnu, "--css", "--errors-only", "--format", "json",
    path.join(siteDir, "critora.css")], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
} catch (e) {
  cssOut = (e.stdout || "") + (e.stderr || "");
}
if (cssOut.trim()) messages.push(...JSON.parse(cssOut.trim()).messages);
for (const m of messages.filter((m) => m.type === "error")) {
  report.validatorErrors++;
  fail(`validator: ${path.basename(m.url || "")}:${m.lastLine}: ${m.message}`);
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--allow-file-access-from-files"],
});
const axeSource = fs.readFileSync(path.join(here, "node_modules/axe-core/axe.min.js"), "utf8");
try {
  const tab = await browser.newPage();
  for (const scheme of ["light", "dark"]) {
    await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    for (const width of [375, 1280]) {
      await tab.setViewport({ width, height: 800 });
      for (const page of pages) {
        await tab.goto(pathToFileURL(path.join(siteDir, page)).href, { waitUntil: "load" });
        await tab.evaluate(axeSource);
        const result = await tab.evaluate(() => window.axe.run(document, {
          runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"] },
        }));
        for (const v of result.violations) {
          report.axeViolations++;
          fail(`axe ${scheme} ${width}px ${page}: ${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`);
        }
        if (width === 375) {
          const wide = await tab.evaluate(() => document.documentElement.scrollWidth);
          if (wide > 375) fail(`${page} scrolls sideways at 375px: ${wide}px wide`);
        }
      }
    }
  }

  // The feed, read as Atom, and the sitemap: every link leads to a page there.
  const local = (address) => {
    const base = siteUrl.endsWith("/") ? siteUrl : siteUrl + "/";
    if (!address.startsWith(base)) return null;
    return path.join(siteDir, decodeURIComponent(address.slice(base.length)));
  };
  await tab.goto("about:blank");
  const feedXml = fs.readFileSync(path.join(siteDir, "feed.xml"), "utf8");
  const feed = await tab.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, "application/xml");
    const atom = "http://www.w3.org/2005/Atom";
    const root = doc.documentElement;
    const one = (el, name) => el.getElementsByTagNameNS(atom, name)[0];
    return {
      error: doc.getElementsByTagName("parsererror").length > 0,
      root: root.localName, ns: root.namespaceURI,
      title: one(root, "title")?.textContent, id: one(root, "id")?.textContent,
      updated: one(root, "updated")?.textContent,
      entries: Array.from(root.getElementsByTagNameNS(atom, "entry")).map((e) => ({
        id: one(e, "id")?.textContent, title: one(e, "title")?.textContent,
        updated: one(e, "updated")?.textContent, author: one(one(e, "author") || e, "name")?.textContent,
        link: one(e, "link")?.getAttribute("href"), summary: one(e, "summary")?.textContent,
      })),
    };
  }, feedXml);
  const rfc3339 = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)$/;
  if (feed.error || feed.root !== "feed" || feed.ns !== "http://www.w3.org/2005/Atom") fail("feed.xml is no Atom feed");
  if (!feed.title || !feed.id || !rfc3339.test(feed.updated || "")) fail("feed.xml lacks its title, id or updated");
  if (feed.entries.length === 0) fail("feed.xml has no entry");
  for (const e of feed.entries) {
    if (!e.id || !e.title || !e.author || e.summary === undefined || !rfc3339.test(e.updated || ""))
      fail(`feed entry ${e.link} lacks id, title, author, summary or updated`);
    const file = e.link && local(e.link);
    if (!file || !fs.existsSync(file)) fail(`feed entry links to no written page: ${e.link}`);
  }
  report.feedEntries = feed.entries.length;
  const sitemapXml = fs.readFileSync(path.join(siteDir, "sitemap.xml"), "utf8");
  const locs = await tab.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, "application/xml");
    const ns = "http://www.sitemaps.org/schemas/sitemap/0.9";
    if (doc.documentElement.namespaceURI !== ns || doc.documentElement.localName !== "urlset") return null;
    return Array.from(doc.getElementsByTagNameNS(ns, "loc")).map((l) => l.textContent);
  }, sitemapXml);
  if (!locs) fail("sitemap.xml is no sitemap");
  for (const loc of locs || []) {
    const file = local(loc);
    if (!file || !fs.existsSync(file)) fail(`sitemap names no written page: ${loc}`);
  }
  report.sitemapUrls = (locs || []).length;

  // The search page: typed into, it lists the reviews holding the words.
  for (const { word, pages: expected } of searches) {
    await tab.setViewport({ width: 1280, height: 800 });
    let loaded = 0;
    const count = (response) => {
      const url = response.url();
      if (url.startsWith("file:")) {
        try { loaded += fs.statSync(fileURLToPath(url)).size; } catch { /* not a file */ }
      }
    };
    tab.on("response", count);
    await tab.goto(pathToFileURL(path.join(siteDir, "search.html")).href, { waitUntil: "load" });
    await tab.type("#query", word);
    const typed = Date.now();
    const want = JSON.stringify(expected.slice().sort());
    let shown;
    try {
      await tab.waitForFunction((w) => {
        const links = Array.from(document.querySelectorAll("#results a")).map((a) => a.getAttribute("href")).sort();
        return document.getElementById("said").textContent !== "" && JSON.stringify(links) === w;
      }, { timeout: 5000, polling: "raf" }, want);
      shown = Date.now() - typed;
    } catch {
      const got = await tab.evaluate(() => Array.from(document.querySelectorAll("#results a")).map((a) => a.getAttribute("href")));
      fail(`search "${word}" listed ${JSON.stringify(got)}, not ${want}`);
    }
    tab.off("response", count);
    report.searches.push({ word, shownMs: shown, loadedBytes: loaded });
  }
} finally {
  await browser.close();
}
if (reportFile) fs.writeFileSync(reportFile, JSON.stringify(report, null, 2));
console.log(JSON.stringify(report));
process.exit(failures.length ? 1 : 0);
