// SPDX-License-Identifier: MIT
// The page in a real browser: Chromium from the system, driven by
// playwright-core, the page opened from disk with every other request
// refused. Random inputs typed into the page must give what the native
// program gives for the same command line, values and messages alike;
// the answers are checked against the tools' formulas and the stacks
// against their blocks; the picture against the answer; and axe-core
// must find nothing serious. Screenshots at a phone's width and a
// desktop's go to SCREENSHOTS.
//   PAGE=protractor.html PROTRACTOR=protractor [CHROMIUM=chromium]
//   [SCREENSHOTS=folder] [CASES=200] [SEED=1] node --test page_test.mjs
import {after, before, test} from "node:test";
import assert from "node:assert/strict";
import {execFile, spawnSync} from "node:child_process";
import {existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {delimiter, join, resolve} from "node:path";
import {pathToFileURL} from "node:url";
import {chromium} from "playwright-core";

const require = createRequire(import.meta.url);
const PAGE = resolve(process.env.PAGE ?? "protractor.html");
const PROTRACTOR = resolve(process.env.PROTRACTOR ?? "protractor");
const SCREENSHOTS = process.env.SCREENSHOTS ? resolve(process.env.SCREENSHOTS) : null;
const CASES = Number(process.env.CASES ?? 200);

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter))
    for (const name of ["chromium", "chromium-browser", "google-chrome"])
      if (existsSync(join(dir, name))) return join(dir, name);
  throw new Error("no chromium on PATH; set CHROMIUM");
}

// A small generator of its own, so that a failing case comes back with
// its seed.
function random(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13;
    state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5;
    state >>>= 0;
    return state / 4294967296;
  };
  return {
    next,
    chance: (p) => next() < p,
    pick: (list) => list[Math.floor(next() * list.length)],
    between: (low, high, decimals) => (low + next() * (high - low)).toFixed(decimals),
  };
}

let browser, context, page;
const refused = []; // requests for anything but the page itself
const problems = []; // the page's errors and console errors
let readyMs;

before(async () => {
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  context = await browser.newContext({viewport: {width: 1280, height: 900},
                                      permissions: ["clipboard-read", "clipboard-write"]});
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith("file:") || url.startsWith("data:") || url.startsWith("blob:"))
      return route.continue();
    refused.push(url);
    return route.abort();
  });
  page = await context.newPage();
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (m) => m.type() === "error" && problems.push(m.text()));
  const started = Date.now();
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForFunction(() => document.body.dataset.state !== "loading");
  readyMs = Date.now() - started;
});

after(async () => {
  await browser?.close();
});

// The page's fields, as the page lays them out for the tool chosen.
async function fieldsOfTool(index) {
  await page.selectOption("#tool", String(index));
  return page.$$eval("#parameters input, #tolerances input", (inputs) =>
    inputs.map((i) => ({id: i.id, option: i.dataset.option, placeholder: i.placeholder,
                        tolerance: i.closest("#tolerances") !== null})));
}

// What the native program prints for these arguments.
function native(args) {
  const run = spawnSync(PROTRACTOR, args, {encoding: "utf8", env: {...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8"}});
  const message = run.stderr.split("\n")[0].replace(/^protractor: /, "");
  return {status: run.status, stdout: run.stdout, message};
}

// The same, without waiting: the native runs go on while the page is typed into.
function nativeLater(args) {
  return new Promise((done) => {
    execFile(PROTRACTOR, args, {encoding: "utf8", env: {...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8"}},
             (error, stdout, stderr) => done({status: error ? error.code : 0, stdout,
                                             message: stderr.split("\n")[0].replace(/^protractor: /, "")}));
  });
}

const lines = (text) => text.split("\n").filter((l) => l !== "").map((l) => JSON.parse(l));

// The page's answers and the native program's: the same keys, texts and
// flags, and the same numbers but for the last bits, where the two C
// libraries' sine and arc sine may round differently. Some numbers (a
// correction, what the indicator reads after it) are differences of
// nearly equal lengths, so the last bits are those of the answer's
// largest magnitude; and an angle is a difference of angles up to 180°
// (the protractor's full opening less its closed angle), so never less
// than those of 360°, or of 360° in seconds for a figure in seconds.
function largest(value) {
  if (typeof value === "number") return Math.abs(value);
  if (value === null || typeof value !== "object") return 0;
  return Math.max(0, ...Object.values(value).map(largest));
}

function sameAnswers(got, expected, label, path = "", scale = null) {
  if (scale === null && !Array.isArray(expected)) scale = Math.max(largest(expected), 360);
  if (typeof expected === "number" && typeof got === "number") {
    // A figure in arcseconds may be a difference of such angles, in seconds.
    const floor = /arcsec/.test(path) ? 360 * 3600 : 0;
    const close = Math.abs(got - expected) <=
                  8 * Number.EPSILON * Math.max(scale, floor, Math.abs(expected));
    assert.ok(got === expected || close, `${label}: ${path} is ${got}, natively ${expected}`);
  } else if (expected !== null && typeof expected === "object") {
    assert.equal(typeof got, "object", `${label}: ${path}`);
    assert.deepEqual(Object.keys(got ?? {}), Object.keys(expected), `${label}: ${path}`);
    for (const key of Object.keys(expected))
      sameAnswers(got[key], expected[key], label, `${path}.${key}`, scale);
  } else {
    assert.equal(got, expected, `${label}: ${path}`);
  }
}

// A set of one's own, pasted into the page; the same text in a file for
// the native run.
const PASTED = {
  in: "# a small set\n1.000\n0.500\n0.250\n0.1001\n0.101\n0.102\n0.050\n",
  mm: "25\n10\n5\n2\n1.5\n1.01\n1.001\n1.0005\n",
};

// One random request: the fields to set and the command line they mean.
function randomCase(r, tools, scratch) {
  const tool = Math.floor(r.next() * tools.length);
  const fields = tools[tool];
  const mm = r.chance(0.5);
  const scale = mm ? 25.4 : 1;
  const set = {}; // field id -> value
  const args = [];
  for (const f of fields.filter((f) => !f.tolerance)) {
    let value = "";
    if (f.placeholder === "") value = r.between(2 * scale, 10 * scale, mm ? 1 : 3); // no default
    else if (r.chance(0.4)) value = r.between(0.7 * Number(f.placeholder), 1.3 * Number(f.placeholder), 4);
    set[f.id] = value;
    if (value !== "" || f.placeholder === "") args.push(`--${f.option}=${value}`);
  }
  if (mm) args.push("--mm");
  const question = r.pick(["angle", "angle", "separation", "separation", "table"]);
  const asked = {};
  if (question === "angle") {
    asked.angle = r.chance(0.2) ? `${Math.floor(r.next() * 60)}d${Math.floor(r.next() * 60)}m${r.between(0, 59, 0)}s`
                                : r.between(-5, 85, r.chance(0.5) ? 2 : 4);
    args.push(`--angle=${asked.angle}`);
  } else if (question === "separation") {
    asked.separation = r.chance(0.15) ? r.pick(["1-1/2", "3/4", "2 3/16", "1/2"])
                                      : r.between(0.1 * scale, 4 * scale, 4);
    args.push(`--separation=${asked.separation}`);
  } else {
    const from = Number(r.between(0, 30, 1)), to = from + Number(r.between(0, 40, 1));
    asked.table = [String(from), String(to), r.between(4, 12, 1)];
    args.push(`--table=${asked.table.join(":")}`);
  }
  const dms = r.chance(0.3);
  if (dms) args.push("--dms");
  let blocks = "";
  let file = null;
  if (r.chance(0.6)) {
    if (r.chance(0.15)) {
      blocks = "/pasted-set";
      file = join(scratch, "pasted-set");
      writeFileSync(file, PASTED[mm ? "mm" : "in"]);
      args.push(`--blocks=${file}`);
    } else {
      blocks = r.pick(mm ? ["M87", "M103", "M112", "M112"] : ["81", "81", "M112"]);
      args.push(`--blocks=${blocks}`);
    }
  }
  let wear = "";
  if (blocks !== "" && r.chance(0.2)) {
    wear = mm ? r.pick(["2", "1", "2.5"]) : r.pick(["0.050", "0.100"]);
    args.push(`--wear=${wear}`);
  }
  let grade = "";
  if (r.chance(0.25)) {
    grade = r.pick(["K", "00", "0", "1", "2"]);
    args.push(`--grade=${grade}`);
  }
  const tolerances = {};
  for (const f of fields.filter((f) => f.tolerance)) {
    tolerances[f.id] = r.chance(0.2) ? r.between(0.0001 * scale, 0.0005 * scale, 5) : "";
    if (tolerances[f.id] !== "") args.push(`--${f.option}=${tolerances[f.id]}`);
  }
  const uncertainty = r.chance(0.2);
  if (uncertainty) args.push("--uncertainty");
  const indicator = r.chance(0.15)
    ? `${r.between(-0.002 * scale, 0.002 * scale, 4)}/${r.pick(mm ? ["100", "50"] : ["4", "2", "1-1/2"])}` : "";
  if (indicator !== "") args.push(`--indicator=${indicator}`);
  const budget = question !== "table" && r.chance(0.1);
  if (budget) args.push("--budget");
  return {tool, set, mm, question, asked, dms, blocks, wear, grade, tolerances, uncertainty, indicator, budget,
          pasted: PASTED[mm ? "mm" : "in"], file, args};
}

// Puts a case into the page, field by field in the order a person would,
// each change with the event that typing or choosing fires, so that the
// page answers after each as it does for a person. (One call for the
// whole case: a round trip per field would make the run slow; the
// keyboard itself is used in the tests after this.)
async function typeCase(c) {
  const steps = [["#tool", String(c.tool)], [c.mm ? "#unit-mm" : "#unit-in", true]];
  for (const [id, value] of Object.entries(c.set)) steps.push([`#${id}`, value]);
  steps.push(["#question", c.question]);
  if (c.question === "table")
    c.asked.table.forEach((v, i) => steps.push([["#table-from", "#table-to", "#table-step"][i], v]));
  else
    steps.push([`#opt-${c.question}`, c.asked[c.question]]);
  steps.push(["#opt-dms", c.dms], ["#opt-blocks", c.blocks]);
  if (c.blocks === "/pasted-set") steps.push(["#custom-set", c.pasted]);
  steps.push(["#opt-wear", c.wear], ["#opt-grade", c.grade], ["#opt-block-tolerance", ""]);
  for (const [id, value] of Object.entries(c.tolerances)) steps.push([`#${id}`, value]);
  steps.push(["#opt-uncertainty", c.uncertainty], ["#opt-indicator", c.indicator], ["#opt-budget", c.budget]);
  await page.evaluate((steps) => {
    for (const [selector, value] of steps) {
      const e = document.querySelector(selector);
      if (!e) throw new Error(`no ${selector}`);
      if (e.type === "checkbox" || e.type === "radio") {
        if (e.checked === value) continue;
        e.checked = value;
        e.dispatchEvent(new Event("input", {bubbles: true}));
        e.dispatchEvent(new Event("change", {bubbles: true}));
      } else if (e.tagName === "SELECT") {
        if (![...e.options].some((o) => o.value === value)) throw new Error(`${selector} has no ${value}`);
        if (e.value === value) continue;
        e.value = value;
        e.dispatchEvent(new Event("input", {bubbles: true}));
        e.dispatchEvent(new Event("change", {bubbles: true}));
      } else {
        if (e.value === value) continue;
        e.value = value;
        e.dispatchEvent(new Event("input", {bubbles: true}));
      }
    }
  }, steps);
}

// The first tool with its defaults, in inches, for an angle, with no
// blocks and no tolerances.
async function reset() {
  const tools = await page.$$eval("#tool option", (o) => o.length);
  for (let tool = tools - 1; tool >= 0; --tool) {
    await page.selectOption("#tool", String(tool));
    for (const id of await page.$$eval("#parameters input, #tolerances input", (all) => all.map((i) => i.id)))
      await page.fill(`#${id}`, "");
  }
  await page.check("#unit-in");
  await page.selectOption("#question", "angle");
  await page.setChecked("#opt-dms", false);
  await page.selectOption("#opt-blocks", "");
  await page.fill("#opt-wear", "");
  await page.selectOption("#opt-grade", "");
  await page.fill("#opt-block-tolerance", "");
  await page.setChecked("#opt-uncertainty", false);
  await page.fill("#opt-indicator", "");
  await page.setChecked("#opt-budget", false);
}

async function shown() {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    json: document.getElementById("answer-json").textContent,
    table: document.getElementById("answer-table").textContent,
    picture: !document.getElementById("picture").hidden,
    errors: [...document.querySelectorAll("#inputs .error")].map((e) => e.textContent).filter((t) => t),
    command: document.getElementById("command").textContent,
  }));
}

// The tools' formulas, written here from the geometry: a sine bar's
// height L sin θ, sine centres' L sin(α/2) for the included angle α; the
// protractor's separation 2R sin((θ0 + θ)/2) - D, θ0 the angle between the
// pins when closed, 2 asin((D + S0) / 2R).
function formulaLength(answer) {
  const p = answer.tool.parameters;
  const rad = (answer.angle_deg * Math.PI) / 180;
  if (answer.tool.kind === "sine-centres") return p.L * Math.sin(rad / 2);
  if ("L" in p) return p.L * Math.sin(rad);
  if ("R" in p && "D" in p && "S0" in p) {
    const closed = 2 * Math.asin((p.D + p.S0) / (2 * p.R));
    return 2 * p.R * Math.sin((closed + rad) / 2) - p.D;
  }
  return null; // a tool this test does not know the formula of
}

// A stack's blocks, summed in whole steps of 10^-6 so that no rounding
// comes in: "0.050w" counts as 0.050.
function blockSum(blocks) {
  const micro = (text) => {
    const [whole, part = ""] = text.replace(/w$/, "").split(".");
    return Number(whole || "0") * 1e6 + Number((part + "000000").slice(0, 6));
  };
  return blocks.reduce((n, b) => n + micro(b), 0) / 1e6;
}

function checkAgainstFormulas(answer, label) {
  const expected = formulaLength(answer);
  if (expected !== null && answer.given === "angle")
    assert.ok(Math.abs(answer.length - expected) <= 1e-9 * Math.max(1, Math.abs(expected)),
              `${label}: length ${answer.length}, the formula ${expected}`);
  for (const key of ["stack", "below", "above"]) {
    const stack = answer[key];
    if (!stack) continue;
    assert.ok(Math.abs(blockSum(stack.blocks) - stack.total) < 5e-7,
              `${label}: ${key} ${stack.blocks.join("+")} is not ${stack.total}`);
  }
}

test("opens from disk with nothing fetched and no error", async () => {
  assert.equal((await shown()).state, "idle");
  assert.deepEqual(refused, []);
  assert.deepEqual(problems, []);
  console.log(`# usable ${readyMs} ms after it was opened`);
});

test("every tool the program describes is offered, with its parameters", async () => {
  const help = native(["--help"]).stdout;
  const options = await page.$$eval("#tool option", (o) => o.length);
  for (let i = 0; i < options; ++i) {
    const fields = await fieldsOfTool(i);
    assert.ok(fields.some((f) => !f.tolerance), `tool ${i} has no parameter field`);
    for (const f of fields) assert.ok(help.includes(`--${f.option}`), `--${f.option} is not in --help`);
  }
  // Each tool option of --help is there: the one without an option, and
  // one for each of the others, all listed before the answers' options.
  const tools = help.slice(0, help.indexOf("\nAnswers:"));
  const toolOptions = [...tools.matchAll(/^ {6}--([a-z-]+)=LEN/gm)].map((m) => m[1]);
  assert.equal(options, 1 + toolOptions.length, `${options} tools for ${toolOptions}`);
});

test(`${CASES} random inputs give what the command line gives`, async () => {
  const seed = Number(process.env.SEED ?? Date.now() % 100000);
  console.log(`# seed ${seed}`);
  const r = random(seed);
  const tools = [];
  for (let i = 0; i < (await page.$$eval("#tool option", (o) => o.length)); ++i)
    tools.push(await fieldsOfTool(i));
  const scratch = mkdtempSync(join(tmpdir(), "page-test-"));
  let answered = 0, refusedCases = 0;
  try {
    for (let i = 0; i < CASES; ++i) {
      const c = randomCase(r, tools, scratch);
      const [expected, table] = await Promise.all([nativeLater([...c.args, "--json"]),
                                                   nativeLater(c.args), typeCase(c)]);
      const got = await shown();
      const label = `case ${i} (seed ${seed}): protractor ${c.args.join(" ")}`;
      if (expected.status === 0) {
        ++answered;
        assert.equal(got.state, "answered", `${label}: ${got.errors}`);
        sameAnswers(lines(got.json), lines(expected.stdout), label);
        for (const answer of lines(got.json)) checkAgainstFormulas(answer, label);
        assert.equal(got.table, table.stdout, label);
        assert.equal(got.picture, c.question !== "table", label);
      } else {
        ++refusedCases;
        assert.equal(expected.status, 2, `${label}: ${expected.message}`);
        const message = c.file ? expected.message.replace(c.file, "/pasted-set") : expected.message;
        assert.equal(got.state, "error", label);
        assert.deepEqual(got.errors, [message], label);
        assert.equal(got.json, "", label);
        assert.equal(got.table, "", label);
        assert.equal(got.picture, false, label);
      }
    }
  } finally {
    rmSync(scratch, {recursive: true, force: true});
  }
  console.log(`# ${answered} answered, ${refusedCases} refused with the command line's message`);
  assert.ok(answered > CASES / 3 && refusedCases > 0, "the cases should mix answers and errors");
});

test("a wrong value is marked beside its field and leaves no answer behind", async () => {
  await reset();
  await page.selectOption("#opt-blocks", "81");
  await page.fill("#opt-angle", "30");
  assert.equal((await shown()).state, "answered");
  for (const [field, value, option] of [["#opt-angle", "200", "--angle=200"],
                                        ["#opt-angle", "3x", "--angle=3x"],
                                        ["#opt-wear", "abc", "--wear=abc"]]) {
    await page.fill(field, value);
    const got = await shown();
    const base = field === "#opt-wear" ? ["--angle=30", "--blocks=81"] : ["--blocks=81"];
    const expected = native([...base, option]);
    assert.equal(expected.status, 2);
    assert.equal(got.state, "error");
    assert.equal(await page.textContent(`${field}-error`), expected.message);
    assert.equal(await page.getAttribute(field, "aria-invalid"), "true");
    assert.equal(got.table, "");
    assert.equal(got.picture, false);
    await page.fill(field, field === "#opt-wear" ? "" : "30");
    const again = await shown();
    assert.equal(again.state, "answered");
    assert.equal(await page.getAttribute(field, "aria-invalid"), null);
  }
});

test("the picture is valid SVG and draws the answer to scale", async () => {
  await reset();
  for (const [tool, setup] of [["sine-bar", {length: 5, angle: "23.5", blocks: "81", wear: ""}],
                               ["sine-bar", {length: 127, angle: "12", blocks: "M112", wear: "2", mm: true}],
                               ["protractor", {angle: "30", blocks: "81", wear: ""}]]) {
    const index = await page.$$eval("#tool option", (o, t) => o.findIndex((e) => e.dataset.kind === t), tool);
    assert.ok(index >= 0, tool);
    await page.selectOption("#tool", String(index));
    await page.check(setup.mm ? "#unit-mm" : "#unit-in");
    if (setup.length) await page.fill(`#opt-${tool}`, String(setup.length));
    await page.selectOption("#opt-blocks", setup.blocks);
    await page.fill("#opt-wear", setup.wear);
    await page.fill("#opt-angle", setup.angle);
    const got = await shown();
    assert.equal(got.state, "answered", got.errors.join());
    const answer = lines(got.json)[0];
    const source = await page.getAttribute("#picture-image", "src");
    assert.equal(await page.getAttribute("#picture-download", "href"), source);
    const svg = decodeURIComponent(source.slice(source.indexOf(",") + 1));
    const drawn = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, "image/svg+xml");
      if (doc.querySelector("parsererror")) return {error: doc.querySelector("parsererror").textContent};
      const number = (e, a) => Number(e.getAttribute(a));
      return {
        rolls: [...doc.querySelectorAll(".roll")].map((e) => ({x: number(e, "cx"), y: -number(e, "cy")})),
        pins: [...doc.querySelectorAll(".pin")].map((e) => ({x: number(e, "cx"), y: -number(e, "cy"), r: number(e, "r")})),
        blocks: [...doc.querySelectorAll(".block")].map((e) => ({text: e.dataset.block,
          width: number(e, "width"), height: number(e, "height"), wear: e.classList.contains("wear")})),
        width: doc.documentElement.getAttribute("width"),
      };
    }, svg);
    assert.equal(drawn.error, undefined, drawn.error);
    assert.match(drawn.width, setup.mm ? /mm$/ : /in$/);
    assert.deepEqual(drawn.blocks.map((b) => b.text.replace(/w$/, "")), answer.stack.blocks.map((b) => b.replace(/w$/, "")));
    assert.equal(drawn.blocks.filter((b) => b.wear).length, setup.wear ? 2 : 0);
    const angle = (answer.stack.angle_deg * Math.PI) / 180;
    if (tool === "sine-bar") {
      // The blocks stand on each other, their heights the sizes; the
      // second roll sits on the stack, L sin θ above the first.
      const height = drawn.blocks.reduce((n, b) => n + b.height, 0);
      assert.ok(Math.abs(height - answer.stack.total) < 1e-5, `${height} ${answer.stack.total}`);
      const [first, second] = drawn.rolls;
      assert.ok(Math.abs(second.y - first.y - setup.length * Math.sin(angle)) < 1e-5);
      assert.ok(Math.abs(second.x - first.x - setup.length * Math.cos(angle)) < 1e-5);
    } else {
      // The blocks lie between the pins: their widths make the gap.
      const gap = drawn.blocks.reduce((n, b) => n + b.width, 0);
      const [left, right] = drawn.pins;
      assert.ok(Math.abs(gap - answer.stack.total) < 1e-5);
      assert.ok(Math.abs(right.x - left.x - 2 * left.r - answer.stack.total) < 1e-5);
    }
  }
});

test("axe-core finds no serious or critical problem, at a phone's width and a desktop's", async () => {
  await reset();
  await page.selectOption("#opt-blocks", "81");
  await page.fill("#opt-angle", "30");
  await page.check("#opt-uncertainty");
  const axe = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
  if (SCREENSHOTS) mkdirSync(SCREENSHOTS, {recursive: true});
  for (const width of [375, 1280]) {
    await page.setViewportSize({width, height: 900});
    if (SCREENSHOTS) await page.screenshot({path: join(SCREENSHOTS, `page-${width}.png`), fullPage: true});
    await page.addScriptTag({content: axe});
    const report = await page.evaluate(() => window.axe.run(document));
    const bad = report.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`), [], `at ${width} px`);
    // Nothing is wider than a phone's screen.
    if (width === 375) assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 375));
  }
  await page.setViewportSize({width: 1280, height: 900});
  await page.setChecked("#opt-uncertainty", false);
});

test("the keyboard alone reaches every control", async () => {
  const controls = await page.$$eval("#inputs input, #inputs select, #inputs textarea, button, a[href]",
    (all) => all.filter((e) => e.offsetParent !== null && (e.type !== "radio" || e.checked)).map((e) => e.id || e.textContent));
  await page.focus("#tool");
  const reached = new Set();
  for (let i = 0; i < controls.length * 2 && controls.some((c) => !reached.has(c)); ++i) {
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.textContent));
    await page.keyboard.press("Tab");
  }
  assert.deepEqual(controls.filter((c) => !reached.has(c)), []);
});

test("answers take little time, M112 included (figures only: timing is the benchmarks' job)", async () => {
  await reset();
  await page.check("#unit-mm");
  await page.selectOption("#opt-blocks", "M112");
  const ms = await page.evaluate(() => {
    const input = document.getElementById("opt-angle");
    const times = [];
    for (let i = 0; i < 20; ++i) {
      input.value = (10 + i * 3.1234).toFixed(4);
      const start = performance.now();
      input.dispatchEvent(new Event("input", {bubbles: true}));
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return {median: times[10], worst: times[19]};
  });
  assert.equal((await shown()).state, "answered");
  const started = process.hrtime.bigint();
  for (let i = 0; i < 20; ++i) native(["--mm", "--blocks=M112", `--angle=${(10 + i * 3.1234).toFixed(4)}`]);
  const nativeMs = Number(process.hrtime.bigint() - started) / 1e6 / 20;
  console.log(`# M112: ${ms.median.toFixed(1)} ms a change in the page (worst ${ms.worst.toFixed(1)}), ` +
              `${nativeMs.toFixed(1)} ms a native run with its start (ratio ${(ms.median / nativeMs).toFixed(2)})`);
});

test("a set read from a file answers as the same file does natively", async () => {
  await reset();
  await page.selectOption("#opt-blocks", "/pasted-set");
  const text = "# shop set\n2.000\n1.000\n0.500\n0.250\n0.125\n0.0625\n";
  await page.setInputFiles("#set-file", {name: "shop.txt", mimeType: "text/plain", buffer: Buffer.from(text)});
  await page.waitForFunction((t) => document.getElementById("custom-set").value === t, text);
  await page.fill("#opt-angle", "20");
  const scratch = mkdtempSync(join(tmpdir(), "page-test-"));
  try {
    const file = join(scratch, "shop.txt");
    writeFileSync(file, text);
    const expected = native(["--blocks=" + file, "--angle=20", "--json"]);
    assert.equal(expected.status, 0, expected.message);
    sameAnswers(lines((await shown()).json), lines(expected.stdout), "a set from a file");
  } finally {
    rmSync(scratch, {recursive: true, force: true});
  }
});

test("the inputs are kept for the next visit", async () => {
  await reset();
  await page.check("#unit-mm");
  await page.selectOption("#opt-blocks", "M112");
  await page.fill("#opt-angle", "12.5");
  const before = await shown();
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state !== "loading");
  assert.equal(await page.inputValue("#opt-angle"), "12.5");
  assert.equal(await page.isChecked("#unit-mm"), true);
  assert.equal(await page.inputValue("#opt-blocks"), "M112");
  assert.deepEqual(await shown(), before);
});

test("the set-up sheet prints on one page of A4 and of Letter, and copies as text", async () => {
  await reset();
  await page.selectOption("#tool", await page.$eval("#tool option[data-kind=sine-bar]", (o) => o.value));
  await page.fill("#opt-sine-bar", "5");
  await page.selectOption("#opt-blocks", "81");
  await page.fill("#opt-wear", "0.050");
  await page.selectOption("#opt-grade", "0");
  await page.check("#opt-budget");
  await page.fill("#opt-angle", "37.5");
  const got = await shown();
  assert.equal(got.state, "answered", got.errors.join());
  const expected = native(["--sine-bar=5", "--angle=37.5", "--blocks=81", "--wear=0.050", "--grade=0", "--budget"]);
  assert.equal(got.table, expected.stdout);
  // Both notations of the angle are on the sheet.
  assert.equal(await page.textContent("#other-notation"),
               native(["--sine-bar=5", "--angle=37.5", "--blocks=81", "--wear=0.050", "--dms"]).stdout);
  for (const format of ["A4", "Letter"]) {
    const pdf = (await page.pdf({format})).toString("latin1");
    const pages = pdf.match(/\/Type\s*\/Page[^s]/g) ?? [];
    assert.equal(pages.length, 1, `${format}: ${pages.length} pages`);
  }
  if (SCREENSHOTS) {
    await page.emulateMedia({media: "print"});
    await page.screenshot({path: join(SCREENSHOTS, "sheet.png"), fullPage: true});
    await page.emulateMedia({media: "screen"});
  }
  await page.click("#copy-text");
  await page.waitForFunction(() => document.getElementById("copy-status").textContent !== "");
  assert.equal(await page.textContent("#copy-status"), "Copied.");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected.stdout);
});
