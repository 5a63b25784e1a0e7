// SPDX-License-Identifier: MIT
// The page: a form that becomes a command line, answered by the program's
// own module. Every answer, every message and the picture come from the
// module; the page only lays out the fields, turns them into arguments and
// shows what comes back. The tools and their parameters come from the
// module's description of them, so a new tool needs nothing here.
"use strict";

const STORAGE_KEY = "protractor.inputs";
const PASTED_SET = "/pasted-set";

const $ = (id) => document.getElementById(id);

// "SINE BAR" as a label reads "Sine bar".
const sentence = (title) => title.charAt(0) + title.slice(1).toLowerCase();

function element(tag, attributes = {}, children = []) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "text") e.textContent = value;
    else e.setAttribute(name, value);
  }
  for (const child of children) e.append(child);
  return e;
}

// A labelled text field for an option, with its message beside it.
function optionField(option, label, hint) {
  const id = `opt-${option}`;
  const input = element("input", {id, "data-option": option, inputmode: "decimal",
                                  spellcheck: "false", "aria-describedby": `${id}-error`});
  const children = [element("label", {for: id, text: label}), input];
  if (hint) {
    const hintId = `${id}-hint`;
    children.push(element("p", {class: "hint", id: hintId, text: hint}));
    input.setAttribute("aria-describedby", `${hintId} ${id}-error`);
  }
  children.push(element("p", {class: "error", id: `${id}-error`}));
  return element("div", {class: "field"}, children);
}

class Page {
  constructor(protractor) {
    this.protractor = protractor;
    this.described = protractor.describe();
    this.tools = this.described.tools;
    this.options = new Map(this.described.options.map((o) => [o.name, o]));
    this.values = new Map(); // the typed values of fields not on the page now, by id
    this.lastText = "";
  }

  start() {
    const tool = $("tool");
    this.tools.forEach((t, i) =>
      tool.append(element("option", {value: String(i), "data-kind": t.kind, text: sentence(t.title)})));
    const blocks = $("opt-blocks");
    blocks.append(element("option", {value: "", text: "none"}));
    for (const name of this.options.get("blocks").values)
      blocks.append(element("option", {value: name, text: name}));
    blocks.append(element("option", {value: PASTED_SET, text: "your own set"}));
    const grade = $("opt-grade");
    grade.append(element("option", {value: "", text: "none"}));
    for (const g of this.options.get("grade").values)
      grade.append(element("option", {value: g, text: g}));

    this.restore();
    this.layTool();
    this.showQuestion();
    const form = $("inputs");
    form.addEventListener("input", (event) => this.changed(event));
    form.addEventListener("change", (event) => this.changed(event));
    form.addEventListener("submit", (event) => event.preventDefault());
    $("set-file").addEventListener("change", () => this.readSetFile());
    $("copy-text").addEventListener("click", () => this.copyText());
    $("print-sheet").addEventListener("click", () => window.print());
    this.update();
  }

  tool() {
    return this.tools[Number($("tool").value)] || this.tools[0];
  }

  millimetres() {
    return $("unit-mm").checked;
  }

  // The fields of the tool chosen: its parameters and their tolerances.
  // A field keeps what was typed in it when another tool comes and goes.
  layTool() {
    for (const input of document.querySelectorAll("#parameters input, #tolerances input"))
      this.values.set(input.id, input.value);
    const tool = this.tool();
    const unit = this.millimetres() ? "mm" : "in";
    $("tool-hint").textContent = (tool.help || "").replace(/\n/g, " ");
    const parameters = $("parameters"), tolerances = $("tolerances");
    parameters.replaceChildren();
    tolerances.replaceChildren();
    const seen = new Set();
    for (const p of tool.parameters) {
      const option = p.option || tool.option;
      parameters.append(optionField(option, `${p.symbol}: ${p.label} (${unit})`, null));
      if (p.tolerance_option && !seen.has(p.tolerance_option)) {
        seen.add(p.tolerance_option);
        tolerances.append(optionField(p.tolerance_option, `Tolerance of ${p.symbol} (±${unit})`, null));
      }
    }
    for (const input of document.querySelectorAll("#parameters input, #tolerances input"))
      input.value = this.values.get(input.id) || "";
    this.placeholders();
    $("opt-separation-label").textContent = `${tool.length} (${unit})`;
  }

  // Each parameter's default in the unit, as a hint inside its field.
  placeholders() {
    const tool = this.tool();
    const key = this.millimetres() ? "default_mm" : "default_in";
    for (const p of tool.parameters) {
      const input = $(`opt-${p.option || tool.option}`);
      if (input) input.placeholder = p[key] === null ? "" : String(p[key]);
    }
  }

  showQuestion() {
    const question = $("question").value;
    for (const field of document.querySelectorAll("[data-question]"))
      field.hidden = field.dataset.question !== question;
    $("custom-set-field").hidden = $("opt-blocks").value !== PASTED_SET;
  }

  changed(event) {
    const target = event.target;
    if (target.id === "tool" || target.name === "unit") this.layTool();
    if (target.id === "question" || target.id === "opt-blocks") this.showQuestion();
    if (target.id !== "set-file") this.update();
  }

  // The command line the fields make, and the files it reads.
  commandLine() {
    const tool = this.tool();
    const args = [];
    const value = (id) => ($(id) ? $(id).value.trim() : "");
    for (const p of tool.parameters) {
      const option = p.option || tool.option;
      const v = value(`opt-${option}`);
      // The tool's own option always goes, so that an empty length is
      // answered as the command line answers it; a parameter left empty
      // keeps its default.
      if (!p.option || v !== "") args.push(`--${option}=${v}`);
    }
    if (this.millimetres()) args.push("--mm");
    const question = $("question").value;
    let asked = false;
    if (question === "table") {
      const steps = ["table-from", "table-to", "table-step"].map(value);
      if (steps.some((s) => s !== "")) {
        args.push(`--table=${steps.join(":")}`);
        asked = true;
      }
    } else if (value(`opt-${question}`) !== "") {
      args.push(`--${question}=${value(`opt-${question}`)}`);
      asked = true;
    }
    if ($("opt-dms").checked) args.push("--dms");
    const files = {};
    const blocks = $("opt-blocks").value;
    if (blocks !== "") {
      args.push(`--blocks=${blocks}`);
      if (blocks === PASTED_SET) files[PASTED_SET] = $("custom-set").value;
    }
    for (const option of ["wear", "block-tolerance", "indicator"])
      if (value(`opt-${option}`) !== "") args.push(`--${option}=${value(`opt-${option}`)}`);
    if ($("opt-grade").value !== "") args.push(`--grade=${$("opt-grade").value}`);
    for (const input of document.querySelectorAll("#tolerances input"))
      if (input.value.trim() !== "") args.push(`--${input.dataset.option}=${input.value.trim()}`);
    if ($("opt-uncertainty").checked) args.push("--uncertainty");
    if ($("opt-budget").checked) args.push("--budget");
    return {args, files, asked};
  }

  clearMessages() {
    $("form-error").hidden = true;
    $("form-error").textContent = "";
    for (const e of document.querySelectorAll("#inputs .error")) e.textContent = "";
    for (const e of document.querySelectorAll("[aria-invalid]")) e.removeAttribute("aria-invalid");
  }

  // The message beside the field of the option it names first, or above
  // the form where no field has that option.
  showMessage(message) {
    const named = /--([a-z0-9-]+)/.exec(message);
    const field = named && document.querySelector(`#inputs [data-option="${named[1]}"]`);
    const beside = named && $(`opt-${named[1]}-error`);
    if (field && beside && !field.closest("[hidden]")) {
      beside.textContent = message;
      field.setAttribute("aria-invalid", "true");
    } else {
      $("form-error").textContent = message;
      $("form-error").hidden = false;
    }
    return message;
  }

  // Runs the fields' command line and shows its answer, or its message
  // and no answer at all: nothing of an earlier answer stays.
  update() {
    this.save();
    this.clearMessages();
    const {args, files, asked} = this.commandLine();
    $("command").textContent = ["protractor", ...args.map(shellWord)].join(" ");
    const result = asked ? this.protractor.run(args, files) : null;
    const answered = result !== null && result.status === 0;
    let status;
    if (!asked) status = "Type a question to see its answer.";
    else if (result.status === 0) status = firstLines(result.table);
    else status = this.showMessage(result.message || "the answer could not be written");
    document.body.dataset.state = !asked ? "idle" : answered ? "answered" : "error";
    $("status").textContent = status;
    $("answer-note").textContent = !asked ? status
      : answered ? "" : "No answer while a value is wrong: its field says why.";
    $("answer-json").textContent = answered ? result.json : "";
    $("answer-table").textContent = answered ? result.table : "";
    // For the sheet, the angles and stacks again in the other notation,
    // without the uncertainty and the correction that the answer above
    // already gives.
    const other = answered ? this.protractor.run(this.shortened(toggleDms(args)), files) : null;
    $("other-notation").textContent = other && other.status === 0 ? other.table : "";
    this.showPicture(answered ? result.svg : "");
    this.lastText = answered ? result.table : "";
  }

  shortened(args) {
    const options = new Set(["uncertainty", "budget", "grade", "block-tolerance", "indicator"]);
    for (const tool of this.tools)
      for (const p of tool.parameters) if (p.tolerance_option) options.add(p.tolerance_option);
    return args.filter((a) => !options.has(a.replace(/^--/, "").replace(/=.*/, "")));
  }

  showPicture(svg) {
    const figure = $("picture"), image = $("picture-image"), link = $("picture-download");
    figure.hidden = svg === "";
    if (svg === "") {
      image.removeAttribute("src");
      image.alt = "";
      link.removeAttribute("href");
      return;
    }
    const url = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
    const title = new DOMParser().parseFromString(svg, "image/svg+xml").querySelector("title");
    image.alt = title ? title.textContent : "The set-up";
    image.src = url;
    link.href = url;
  }

  readSetFile() {
    const file = $("set-file").files[0];
    if (!file) return;
    file.text().then((text) => {
      $("custom-set").value = text;
      this.update();
    });
  }

  copyText() {
    const done = (words) => ($("copy-status").textContent = words);
    if (this.lastText === "") return done("There is no answer to copy.");
    const fallback = () => {
      const area = element("textarea", {"aria-hidden": "true"});
      area.value = this.lastText;
      document.body.append(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      done(copied ? "Copied." : "The browser would not copy.");
    };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(this.lastText).then(() => done("Copied."), fallback);
    else fallback();
  }

  // The fields as they stand, kept for the next visit.
  save() {
    const kept = {};
    for (const e of document.querySelectorAll("#inputs input, #inputs select, #inputs textarea")) {
      if (e.type === "file") continue;
      kept[e.id] = e.type === "checkbox" || e.type === "radio" ? e.checked : e.value;
    }
    for (const [id, v] of this.values) if (!(id in kept)) kept[id] = v;
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify(kept));
    } catch (e) {
      // A browser that keeps nothing for a file page still answers.
    }
  }

  restore() {
    let kept = {};
    try {
      kept = JSON.parse(localStorage.getItem(STORAGE_KEY) || "{}") || {};
    } catch (e) {
      kept = {};
    }
    for (const [id, v] of Object.entries(kept)) {
      const e = $(id);
      if (!e) this.values.set(id, v);
      else if (e.type === "checkbox" || e.type === "radio") e.checked = Boolean(v);
      else if (e.tagName !== "SELECT" || [...e.options].some((o) => o.value === v)) e.value = v;
    }
  }
}

// An argument as a POSIX shell takes it back.
function shellWord(word) {
  return /^[A-Za-z0-9_.,:=/+-]+$/.test(word) ? word : `'${word.replace(/'/g, "'\\''")}'`;
}

function toggleDms(args) {
  return args.includes("--dms") ? args.filter((a) => a !== "--dms") : [...args, "--dms"];
}

// What a screen reader says of an answer: its first lines.
function firstLines(text) {
  return text.split("\n").slice(0, 4).join(" ").replace(/\s+/g, " ").trim();
}

loadProtractor(PROTRACTOR_MODULE).then(
  (protractor) => {
    new Page(protractor).start();
  },
  (error) => {
    document.body.dataset.state = "failed";
    $("status").textContent = `The calculator could not start in this browser: ${error}`;
  });
