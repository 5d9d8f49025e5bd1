// Reads the session files of other coding agents and exported chat archives
// into chat records of the account. The host hands one file's whole text to
// TavlenSessions.parse(text, now) and gets back the JSON text of a list of
// records (or to TavlenSessions.records(text, now) for the list itself); a
// JSON-lines file it may instead split itself and hand over line by line to
// a reader from TavlenSessions.readLines(now). Nothing is kept
// between files.
//
// Lengths, cuts and hashes count UTF-16 code units; times are milliseconds
// since 1970; members without a value are left out of the output.
var TavlenSessions = (function () {
    "use strict";

    var PART_OUTPUT = 8000;
    var PART_ARGS = 4000;
    var WIRE_OUTPUT = 1200;
    var WIRE_ARGS = 500;
    var TITLE_LENGTH = 60;
    var PREFIXED_TITLE_LENGTH = 72;
    var HASH_TEXT_LENGTH = 500;
    var LABEL_LENGTH = 80;
    var PLACEHOLDER = "(imported session)";

    var SOURCE_LABEL = {
        "claude-code": "Claude Code",
        "codex": "Codex",
        "deepseek": "DeepSeek",
        "chatgpt": "ChatGPT",
        "messages": "Chat"
    };

    var hasOwn = Object.prototype.hasOwnProperty;

    function isObj(v) {
        return v !== null && typeof v === "object" && !Array.isArray(v);
    }

    function given(v) {
        return v !== undefined && v !== null;
    }

    function str(v) {
        if (typeof v === "string") return v;
        if (!given(v)) return "";
        var s = JSON.stringify(v, null, 2);
        return s === undefined ? "" : s;
    }

    // ---- Times ------------------------------------------------------------

    var ISO = /^([+-]\d{6}|\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$/;

    // The ISO 8601 forms the engine's own reader may refuse: fractions of any
    // length, offsets with or without a colon, a space before the time. Date
    // alone and any form with an offset are UTC; a bare date-time is local
    // time, as the language reads it.
    function isoTime(s) {
        var m = ISO.exec(s);
        if (!m) return NaN;
        var y = parseInt(m[1], 10), mo = parseInt(m[2], 10), d = parseInt(m[3], 10);
        var h = m[4] ? parseInt(m[4], 10) : 0, mi = m[5] ? parseInt(m[5], 10) : 0, sec = m[6] ? parseInt(m[6], 10) : 0;
        var ms = m[7] ? parseInt((m[7] + "00").slice(0, 3), 10) : 0;
        if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || sec > 59) return NaN;
        if (h === 24 && (mi || sec || ms)) return NaN;
        var t = new Date(0);
        if (m[8] || !m[4]) {
            t.setUTCFullYear(y, mo - 1, d);
            t.setUTCHours(h, mi, sec, ms);
            var off = 0;
            if (m[8] && m[8] !== "Z" && m[8] !== "z") {
                var digits = m[8].replace(":", "");
                off = parseInt(digits.slice(1, 3), 10) * 60 + (digits.length > 3 ? parseInt(digits.slice(3, 5), 10) : 0);
                if (m[8].charAt(0) === "-") off = -off;
            }
            return t.getTime() - off * 60000;
        }
        t.setFullYear(y, mo - 1, d);
        t.setHours(h, mi, sec, ms);
        return t.getTime();
    }

    function tsOf(v) {
        if (typeof v === "number") {
            if (!isFinite(v)) return undefined;
            return v < 1e12 ? v * 1000 : v;
        }
        if (typeof v === "string" && v.length > 0) {
            var t = Date.parse(v);
            if (!isFinite(t)) t = isoTime(v.trim());
            return isFinite(t) ? t : undefined;
        }
        return undefined;
    }

    // ---- Shared value functions ------------------------------------------

    function blocksText(content) {
        if (typeof content === "string") return content;
        if (!Array.isArray(content)) return str(content);
        var out = [];
        for (var i = 0; i < content.length; i++) {
            var e = content[i], t = "";
            if (typeof e === "string") t = e;
            else if (isObj(e)) {
                if (typeof e.text === "string") t = e.text;
                else if (e.type === "image" || e.type === "input_image" || e.type === "image_url") t = "[image]";
            }
            if (t !== "") out.push(t);
        }
        return out.join("\n");
    }

    function clip(s, n) {
        if (s.length <= n) return s;
        return s.slice(0, n) + "\n\u2026 [" + (s.length - n) + " more characters]";
    }

    function hash(s) {
        var a = 0x811c9dc5, b = 0x01000193;
        for (var i = 0; i < s.length; i++) {
            var c = s.charCodeAt(i);
            a = Math.imul(a ^ c, 0x01000193) >>> 0;
            b = Math.imul(b ^ c, 0x5bd1e995) >>> 0;
        }
        return (a >>> 0).toString(36) + (b >>> 0).toString(36);
    }

    var LABEL_KEYS = ["file_path", "path", "command", "cmd", "pattern", "query", "url", "description"];

    function labelOf(name, args) {
        var v;
        try {
            v = JSON.parse(args);
        } catch (e) {
            if (name === "apply_patch") {
                var m = /\*\*\* (?:Update|Add|Delete) File: (.+)/.exec(args);
                return m ? m[1] : undefined;
            }
            return undefined;
        }
        if (!isObj(v)) return undefined;
        for (var i = 0; i < LABEL_KEYS.length; i++) {
            var x = v[LABEL_KEYS[i]];
            if (!hasOwn.call(v, LABEL_KEYS[i]) || !given(x)) continue;
            if (typeof x === "string") return x.split("\n")[0].slice(0, LABEL_LENGTH);
            if (Array.isArray(x)) return x.map(function (e) { return String(e); }).join(" ").slice(0, LABEL_LENGTH);
            return undefined;
        }
        return undefined;
    }

    // The wire text of a turn as pieces to join, or null when it is empty.
    function wirePieces(parts) {
        // The pieces go into one list joined once: joining the pieces of each
        // tool first would copy every output twice more.
        var out = [];
        for (var i = 0; i < parts.length; i++) {
            var p = parts[i];
            if (p.kind !== "text" && p.kind !== "tool") continue;
            if (out.length > 0) out.push("\n\n");
            if (p.kind === "text") {
                out.push(p.text);
            } else {
                var c = p.call;
                out.push("[tool ", c.name, "] ", clip(c.args, WIRE_ARGS));
                if (c.output !== undefined)
                    out.push("\n[", c.status === "error" ? "error" : "result", "] ", clip(c.output, WIRE_OUTPUT));
            }
        }
        // Trimming the joined text would copy it whole once more, and for a
        // long session that is many megabytes: the pieces at its ends are
        // trimmed instead, which gives the same text.
        var a = 0, b = out.length - 1;
        for (; a <= b; a++) {
            out[a] = trimStart(out[a]);
            if (out[a] !== "") break;
        }
        for (; b >= a; b--) {
            out[b] = trimEnd(out[b]);
            if (out[b] !== "") break;
        }
        return a <= b ? out : null;
    }

    // A text left in pieces for the host, which joins them while it writes
    // the record: for a long session the joined text is many megabytes that
    // would be made here only to be copied once more. No member name the
    // readers give starts with a zero character.
    var JOINED = "\u0000joined";

    function joinLater(pieces) {
        var o = {};
        o[JOINED] = pieces;
        return o;
    }

    // White space as the language's trim() sees it.
    function space(c) {
        if (c > 32 && c < 127) return false;
        return c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
            c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
    }

    function trimStart(s) {
        var i = 0;
        while (i < s.length && space(s.charCodeAt(i))) i++;
        return i === 0 ? s : s.slice(i);
    }

    function trimEnd(s) {
        var i = s.length;
        while (i > 0 && space(s.charCodeAt(i - 1))) i--;
        return i === s.length ? s : s.slice(0, i);
    }

    // ---- The record builder -----------------------------------------------

    // `pieces`: wire texts are left in pieces for the host (joinLater).
    function build(d, now, pieces) {
        var messages = [];
        var open = null;
        // A session that opens with an answer gets a stand-in first user
        // message; it joins the list only together with an answer that is
        // kept, so a session of nothing but reasoning yields no chat.
        var standIn = null;
        // Plain keyed objects: the engine's Map and Set slow down badly with
        // tens of thousands of entries.
        var calls = Object.create(null);
        var counter = 0;
        var lastTime = 0;

        function newId(kind) {
            return "m" + kind + (counter++).toString(36);
        }
        function stamp(ts) {
            if (ts !== undefined && ts !== 0) lastTime = ts;
            if (ts !== undefined) return ts;
            return lastTime !== 0 ? lastTime : now;
        }
        function close() {
            if (!open) return;
            var m = open;
            open = null;
            for (var i = 0; i < m.parts.length; i++)
                if (m.parts[i].kind === "tool" && m.parts[i].call.status === "running") m.parts[i].call.status = "done";
            var wire = wirePieces(m.parts);
            if (wire === null) return;
            m.wire = [{ role: "assistant", content: pieces ? joinLater(wire) : wire.join("") }];
            if (standIn) {
                messages.push(standIn);
                standIn = null;
            }
            messages.push(m);
        }

        var events = Array.isArray(d.events) ? d.events : [];
        for (var i = 0; i < events.length; i++) {
            var e = events[i];
            if (e.k === "user") {
                close();
                standIn = null;
                var last = messages[messages.length - 1];
                if (last && last.role === "user") last.content += "\n\n" + e.text;
                else messages.push({ id: newId("u"), role: "user", content: e.text, createdAt: stamp(e.ts) });
            } else if (e.k === "result") {
                var call = e.id in calls ? calls[e.id] : undefined;
                if (call) {
                    call.output = clip(e.output, PART_OUTPUT);
                    call.status = e.error === true ? "error" : "done";
                }
            } else if (e.k === "text" || e.k === "reasoning" || e.k === "tool") {
                if (!open) {
                    if (messages.length === 0 && !standIn)
                        standIn = { id: newId("u"), role: "user", content: PLACEHOLDER, createdAt: stamp(e.ts) };
                    open = {
                        id: newId("a"), role: "assistant", content: "", parts: [], status: "done",
                        createdAt: stamp(e.ts), steps: 0, model: undefined, wire: undefined
                    };
                }
                if (e.model) open.model = e.model;
                if (e.k === "text") {
                    var lp = open.parts[open.parts.length - 1];
                    if (lp && lp.kind === "text") lp.text += "\n\n" + e.text;
                    else open.parts.push({ kind: "text", text: e.text });
                } else if (e.k === "reasoning") {
                    open.parts.push({ kind: "reasoning", text: e.text });
                } else {
                    var c = {
                        id: e.id !== "" ? e.id : newId("t"), name: e.name, args: clip(e.args, PART_ARGS),
                        status: "running", label: labelOf(e.name, e.args), output: undefined
                    };
                    open.parts.push({ kind: "tool", call: c });
                    calls[e.id] = c;
                    open.steps += 1;
                }
                stamp(e.ts);
            }
        }
        close();
        if (messages.length === 0) return null;

        var firstUser = "";
        for (var j = 0; j < messages.length; j++) {
            if (messages[j].role === "user" && messages[j].content !== PLACEHOLDER) {
                firstUser = messages[j].content;
                break;
            }
        }
        var base = d.title || firstUser || "Imported session";
        base = base.replace(/\s+/g, " ").trim().slice(0, TITLE_LENGTH);
        var updated = messages[0].createdAt;
        for (var k = 1; k < messages.length; k++) updated = Math.max(updated, messages[k].createdAt);
        var title = d.source === "messages" ? base : (SOURCE_LABEL[d.source] + " \u00b7 " + base).slice(0, PREFIXED_TITLE_LENGTH);
        var input = d.source + ":" + (d.sid !== undefined ? d.sid : firstUser.slice(0, HASH_TEXT_LENGTH) + messages.length);
        return {
            id: "ci" + hash(input),
            source: d.source,
            title: title,
            createdAt: messages[0].createdAt,
            updatedAt: updated,
            messages: messages,
            cwd: d.cwd
        };
    }

    // ---- Agent session readers ----------------------------------------------

    function identity(t) {
        return t;
    }

    function cleanClaudeUser(text) {
        var m = /<command-name>([\s\S]*?)<\/command-name>/.exec(text);
        if (m) {
            var r = m[1].trim();
            var a = /<command-args>([\s\S]*?)<\/command-args>/.exec(text);
            if (a && a[1].trim() !== "") r += " " + a[1].trim();
            return r;
        }
        if (/^\s*<(local-command-stdout|local-command-stderr|command-message)>/.test(text)) return "";
        var t = text.replace(/<system-reminder>[\s\S]*?<\/system-reminder>/g, "");
        t = t.replace(/^\[Request interrupted by user[^\]]*\]$/m, "");
        return t.trim();
    }

    function anthropicEvents(role, content, ts, out, model, clean) {
        clean = clean || identity;
        var i, b;
        if (role === "user") {
            if (typeof content === "string") {
                var t = clean(content);
                if (t !== "") out.push({ k: "user", text: t, ts: ts });
            } else if (Array.isArray(content)) {
                var said = [];
                for (i = 0; i < content.length; i++) {
                    b = content[i];
                    if (!isObj(b)) continue;
                    if (b.type === "tool_result") {
                        out.push({ k: "result", id: str(b.tool_use_id), output: blocksText(b.content), error: b.is_error === true });
                    } else if (b.type === "text") {
                        if (typeof b.text === "string") {
                            var c = clean(b.text);
                            if (c !== "") said.push(c);
                        }
                    } else if (b.type === "image") {
                        said.push("[image]");
                    } else if (b.type === "document") {
                        said.push("[document]");
                    }
                }
                if (said.length > 0) out.push({ k: "user", text: said.join("\n\n"), ts: ts });
            }
        } else if (role === "assistant") {
            if (typeof content === "string") {
                if (content.trim() !== "") out.push({ k: "text", text: content, ts: ts, model: model });
            } else if (Array.isArray(content)) {
                for (i = 0; i < content.length; i++) {
                    b = content[i];
                    if (!isObj(b)) continue;
                    if (b.type === "text") {
                        if (typeof b.text === "string" && b.text.trim() !== "")
                            out.push({ k: "text", text: b.text, ts: ts, model: model });
                    } else if (b.type === "thinking") {
                        if (typeof b.thinking === "string" && b.thinking.trim() !== "")
                            out.push({ k: "reasoning", text: b.thinking, ts: ts, model: model });
                    } else if (b.type === "tool_use" || b.type === "server_tool_use") {
                        out.push({
                            k: "tool", id: str(b.id), name: str(b.name) || "tool",
                            args: str(given(b.input) ? b.input : {}), ts: ts, model: model
                        });
                    } else if (b.type === "web_search_tool_result") {
                        out.push({ k: "result", id: str(b.tool_use_id), output: blocksText(b.content) || "(search results)" });
                    }
                }
            }
        }
    }

    // The Claude Code reader works line by line, so that the line reader can
    // feed it as lines arrive instead of holding every parsed line.
    function claudeReader() {
        return { d: { source: "claude-code", events: [] }, seen: Object.create(null) };
    }

    function claudeLine(r, l) {
        var d = r.d;
        if (!isObj(l)) return;
        if (l.type === "summary") {
            if (typeof l.summary === "string" && d.title === undefined) d.title = l.summary;
            return;
        }
        if (l.type === "custom-title" || l.type === "ai-title") {
            var t = given(l.title) ? l.title : l.customTitle;
            if (typeof t === "string") d.title = str(t);
            return;
        }
        if (l.type !== "user" && l.type !== "assistant") return;
        if (l.isSidechain === true || l.isMeta === true || l.isApiErrorMessage === true) return;
        if (typeof l.uuid === "string") {
            if (l.uuid in r.seen) return;
            r.seen[l.uuid] = true;
        }
        if (d.sid === undefined && typeof l.sessionId === "string") d.sid = l.sessionId;
        if (d.cwd === undefined && typeof l.cwd === "string") d.cwd = l.cwd;
        var msg = l.message;
        if (!isObj(msg)) return;
        if (msg.model === "<synthetic>") return;
        var model = typeof msg.model === "string" ? msg.model : undefined;
        var role = msg.role ? str(msg.role) : l.type;
        anthropicEvents(role, msg.content, tsOf(l.timestamp), d.events, model, cleanClaudeUser);
    }

    function parseClaudeCode(lines) {
        var r = claudeReader();
        for (var i = 0; i < lines.length; i++) claudeLine(r, lines[i]);
        return r.d;
    }

    var CODEX_CONTEXT = /^\s*(<environment_context>|<user_instructions>|<permissions instructions>|# AGENTS\.md instructions|<INSTRUCTIONS>)/;

    function codexOutput(raw) {
        var text = str(raw), failed = false, v;
        try {
            v = JSON.parse(text);
        } catch (e) {
            v = undefined;
        }
        if (isObj(v) && hasOwn.call(v, "output")) {
            text = str(v.output);
            failed = isObj(v.metadata) && typeof v.metadata.exit_code === "number" && v.metadata.exit_code !== 0;
        }
        var m = /^Exit code: (\d+)/m.exec(text);
        if (m && m[1] !== "0") failed = true;
        return { text: text, failed: failed };
    }

    function codexArgs(args) {
        var s = str(args), v;
        try {
            v = JSON.parse(s);
        } catch (e) {
            return s;
        }
        if (isObj(v) && Array.isArray(v.command)) {
            var parts = v.command.map(function (e) { return String(e); });
            var shell = parts.length === 3 && /(^|\/)(ba|z)?sh$/.test(parts[0]) && parts[1].charAt(0) === "-";
            v.command = shell ? parts[2] : parts.join(" ");
        }
        return JSON.stringify(v, null, 2);
    }

    function parseCodex(lines) {
        var d = { source: "codex", events: [] };
        var items = [], fallback = [];
        var i;
        for (i = 0; i < lines.length; i++) {
            var l = lines[i];
            if (!isObj(l)) continue;
            var ts = tsOf(l.timestamp);
            var p = isObj(l.payload) ? l.payload : null;
            if (l.type === "session_meta" && p) {
                if (d.sid === undefined && typeof p.id === "string") d.sid = p.id;
                if (d.cwd === undefined && typeof p.cwd === "string") d.cwd = p.cwd;
            } else if (l.type === "response_item" && p) {
                items.push({ item: p, ts: ts });
            } else if (l.type === "event_msg" && p) {
                if (p.type === "user_message" && typeof p.message === "string" && !CODEX_CONTEXT.test(p.message))
                    fallback.push({ k: "user", text: p.message, ts: ts });
                else if (p.type === "agent_message" && typeof p.message === "string")
                    fallback.push({ k: "text", text: p.message, ts: ts });
                else if (p.type === "agent_reasoning" && typeof p.text === "string")
                    fallback.push({ k: "reasoning", text: p.text, ts: ts });
            } else if (typeof l.type === "string" && !p && !hasOwn.call(l, "record_type")) {
                items.push({ item: l, ts: ts });
            } else if (!l.type && typeof l.id === "string" && hasOwn.call(l, "instructions")) {
                if (d.sid === undefined) d.sid = l.id;
            }
        }

        var ev = d.events;
        for (i = 0; i < items.length; i++) {
            var it = items[i].item, t = items[i].ts;
            var toolId = given(it.call_id) ? str(it.call_id) : str(it.id);
            switch (it.type) {
            case "message": {
                var text = blocksText(it.content).trim();
                if (text === "") break;
                if (it.role === "user") {
                    if (!CODEX_CONTEXT.test(text)) ev.push({ k: "user", text: text, ts: t });
                } else if (it.role === "assistant") {
                    ev.push({ k: "text", text: text, ts: t });
                }
                break;
            }
            case "reasoning": {
                var said = [];
                if (Array.isArray(it.summary))
                    for (var j = 0; j < it.summary.length; j++)
                        if (isObj(it.summary[j])) {
                            var s = str(it.summary[j].text);
                            if (s !== "") said.push(s);
                        }
                var r = said.join("\n\n");
                if (r !== "") ev.push({ k: "reasoning", text: r, ts: t });
                break;
            }
            case "function_call":
                ev.push({ k: "tool", id: toolId, name: str(it.name) || "tool", args: codexArgs(it.arguments), ts: t });
                break;
            case "custom_tool_call":
                ev.push({ k: "tool", id: toolId, name: str(it.name) || "tool", args: str(it.input), ts: t });
                break;
            case "local_shell_call": {
                var cmd = isObj(it.action) && given(it.action.command) ? it.action.command : [];
                ev.push({ k: "tool", id: toolId, name: "shell", args: codexArgs(JSON.stringify({ command: cmd })), ts: t });
                break;
            }
            case "web_search_call": {
                var wid = str(it.id) || "ws" + ev.length;
                var query = isObj(it.action) && given(it.action.query) ? it.action.query : "";
                ev.push({ k: "tool", id: wid, name: "web_search", args: str({ query: query }), ts: t });
                ev.push({ k: "result", id: wid, output: str(it.status) || "done", ts: t });
                break;
            }
            case "function_call_output":
            case "custom_tool_call_output":
            case "local_shell_call_output": {
                var o = codexOutput(it.output);
                ev.push({ k: "result", id: str(it.call_id), output: o.text, error: o.failed, ts: t });
                break;
            }
            default:
                break;
            }
        }
        var spoken = ev.some(function (e) { return e.k === "user" || e.k === "text"; });
        if (!spoken) d.events = fallback;
        return d;
    }

    // ---- Chat archive readers -----------------------------------------------

    function parseMessages(list, source) {
        var d = { source: source || "messages", events: [] };
        for (var i = 0; i < list.length; i++) {
            var el = list[i];
            if (!isObj(el)) continue;
            var m = isObj(el.message) && !el.role ? el.message : el;
            var role = str(m.role);
            var when = [m.timestamp, m.created_at, m.createdAt, el.timestamp].filter(given)[0];
            var ts = tsOf(when);
            if (role === "tool" || role === "function") {
                d.events.push({ k: "result", id: given(m.tool_call_id) ? str(m.tool_call_id) : str(m.name), output: blocksText(m.content) });
                continue;
            }
            if (role !== "user" && role !== "assistant") continue;
            if (role === "assistant") {
                var r = given(m.reasoning_content) ? m.reasoning_content : m.reasoning;
                if (typeof r === "string" && r.trim() !== "") d.events.push({ k: "reasoning", text: r, ts: ts });
            }
            anthropicEvents(role, m.content, ts, d.events, typeof m.model === "string" ? m.model : undefined);
            if (role === "assistant" && Array.isArray(m.tool_calls)) {
                for (var j = 0; j < m.tool_calls.length; j++) {
                    var c = m.tool_calls[j];
                    if (!isObj(c)) continue;
                    var f = isObj(c.function) ? c.function : c;
                    var args = str(given(f.arguments) ? f.arguments : f.input);
                    try {
                        args = JSON.stringify(JSON.parse(args), null, 2);
                    } catch (e) {
                        // Arguments that are not JSON are kept as written.
                    }
                    d.events.push({
                        k: "tool", id: given(c.id) ? str(c.id) : str(f.name), name: str(f.name) || "tool", args: args, ts: ts
                    });
                }
            }
        }
        return d;
    }

    var TREE_STEPS = 100000;

    function parseTree(conv) {
        var map = conv.mapping;
        var names = [], nodes = [];
        for (var key in map)
            if (hasOwn.call(map, key) && isObj(map[key])) {
                names.push(key);
                nodes.push(map[key]);
            }
        var chatgpt = nodes.some(function (n) { return isObj(n.message) && isObj(n.message.author); });
        var d = { source: chatgpt ? "chatgpt" : "deepseek", events: [] };
        if (typeof conv.title === "string") d.title = conv.title;
        var sid = given(conv.id) ? str(conv.id) : str(conv.conversation_id);
        if (sid !== "") d.sid = sid;

        function entry(name) {
            return hasOwn.call(map, name) && isObj(map[name]) ? map[name] : undefined;
        }

        // Nodes are followed by their names in the mapping.
        var leaf = typeof conv.current_node === "string" && entry(conv.current_node) ? conv.current_node : undefined;
        if (leaf === undefined) {
            var cur = entry("root") ? "root" : undefined;
            if (cur === undefined)
                cur = names.filter(function (k) { return !map[k].parent || !entry(str(map[k].parent)); })[0];
            for (var steps = 0; cur !== undefined && steps < TREE_STEPS; steps++) {
                var children = map[cur].children;
                if (!Array.isArray(children) || children.length === 0) break;
                var next = str(children[children.length - 1]);
                if (!entry(next)) break;
                cur = next;
            }
            leaf = cur;
        }

        var path = [];
        var met = Object.create(null);
        for (var n = leaf; n !== undefined && !(n in met);) {
            met[n] = true;
            path.push(map[n]);
            var parent = map[n].parent;
            n = given(parent) && entry(str(parent)) ? str(parent) : undefined;
        }
        path.reverse();

        var ev = d.events;
        for (var i = 0; i < path.length; i++) {
            var msg = path[i].message;
            if (!isObj(msg)) continue;
            var ts = tsOf(given(msg.inserted_at) ? msg.inserted_at : msg.create_time);
            if (Array.isArray(msg.fragments)) {
                for (var j = 0; j < msg.fragments.length; j++) {
                    var f = msg.fragments[j];
                    if (!isObj(f)) continue;
                    var t = str(f.content).trim();
                    if (f.type === "REQUEST") {
                        if (t !== "") ev.push({ k: "user", text: t, ts: ts });
                    } else if (f.type === "RESPONSE") {
                        if (t !== "") ev.push({ k: "text", text: t, ts: ts, model: typeof msg.model === "string" ? msg.model : undefined });
                    } else if (f.type === "THINK") {
                        if (t !== "") ev.push({ k: "reasoning", text: t, ts: ts });
                    } else if (f.type === "SEARCH" && Array.isArray(f.results)) {
                        var sidOf = "s" + ev.length;
                        var found = f.results.filter(isObj)
                            .map(function (r) { return (str(r.title) + " " + str(r.url)).trim(); })
                            .filter(function (x) { return x !== ""; });
                        ev.push({ k: "tool", id: sidOf, name: "web_search", args: "{}", ts: ts });
                        ev.push({ k: "result", id: sidOf, output: found.join("\n") });
                    }
                }
                continue;
            }
            var role = given(msg.role) ? str(msg.role) : (isObj(msg.author) ? str(msg.author.role) : "");
            var text;
            if (isObj(msg.content) && Array.isArray(msg.content.parts))
                text = msg.content.parts.filter(function (p) { return typeof p === "string"; }).join("\n");
            else text = blocksText(msg.content);
            text = text.trim();
            var reasoning = (given(msg.thinking_content) ? str(msg.thinking_content) : str(msg.reasoning_content)).trim();
            if (role === "assistant" && reasoning !== "") ev.push({ k: "reasoning", text: reasoning, ts: ts });
            if (text !== "") {
                if (role === "user") ev.push({ k: "user", text: text, ts: ts });
                else if (role === "assistant") ev.push({ k: "text", text: text, ts: ts });
            }
        }
        return d;
    }

    // ---- Format detection ---------------------------------------------------

    function asLines(text) {
        var rows = text.split("\n");
        var taken = { objects: [], bad: 0 };
        for (var i = 0; i < rows.length; i++) {
            var row = rows[i];
            if (i < rows.length - 1 && row.charCodeAt(row.length - 1) === 13) row = row.slice(0, -1);
            takeLine(row, taken);
        }
        return enoughLines(taken.objects, taken.bad) ? taken.objects : null;
    }

    // A row that is surely blank: empty, or white space from its first
    // character on. Testing this first spares the parser's failure, which
    // costs as much as a row of data.
    function blankRow(row) {
        return row.length === 0 || (row.charCodeAt(0) <= 32 && /^\s*$/.test(row));
    }

    function takeLine(row, taken) {
        if (blankRow(row)) return;
        var v;
        try {
            v = JSON.parse(row);
        } catch (e) {
            // Blank lines are skipped, not counted; only they fail here
            // without being bad, so trimming is done only on failure.
            if (row.trim() !== "") taken.bad++;
            return;
        }
        if (isObj(v)) taken.objects.push(v);
    }

    function enoughLines(objects, bad) {
        return objects.length > 0 && bad <= Math.max(2, objects.length * 0.05);
    }

    function isCodexLine(l) {
        var t = str(l.type);
        return t === "session_meta" || t === "response_item" || t === "event_msg" || t === "turn_context" ||
            (l.type === "message" && Array.isArray(l.content)) || l.type === "function_call";
    }

    function isClaudeLine(l) {
        return isObj(l) && (l.type === "user" || l.type === "assistant") && isObj(l.message);
    }

    function drafts(text) {
        var doc, whole = true;
        try {
            doc = JSON.parse(text);
        } catch (e) {
            whole = false;
        }
        if (whole) {
            var root = doc;
            if (isObj(doc) && isObj(doc.data) && !doc.messages && !doc.mapping) root = doc.data;
            var candidates = Array.isArray(root) ? root : (isObj(root) && Array.isArray(root.conversations) ? root.conversations : null);
            if (candidates) {
                var trees = candidates.filter(function (c) { return isObj(c) && isObj(c.mapping); });
                if (trees.length > 0) return trees.map(parseTree);
            }
            if (isObj(root) && isObj(root.mapping)) return [parseTree(root)];
            if (isObj(root) && Array.isArray(root.messages)) {
                var d = parseMessages(root.messages, /deepseek/i.test(str(root.model)) ? "deepseek" : "messages");
                if (typeof root.title === "string") d.title = root.title;
                var sid = given(root.id) ? str(root.id) : str(root.session_id);
                if (sid !== "") d.sid = sid;
                return [d];
            }
            if (Array.isArray(root) && root.some(function (o) { return isObj(o) && (o.role || isObj(o.message)); })) {
                if (root.some(isClaudeLine)) return [parseClaudeCode(root)];
                return [parseMessages(root, "messages")];
            }
            if (isObj(root)) return [];
        }
        return lineDrafts(asLines(text));
    }

    // The drafts of a file's JSON-object lines, or none when it is not JSON
    // lines.
    function lineDrafts(lines) {
        if (!lines) return [];
        if (lines.some(isClaudeLine)) return [parseClaudeCode(lines)];
        if (lines.some(isCodexLine)) return [parseCodex(lines)];
        var lineTrees = lines.filter(function (l) { return isObj(l.mapping); });
        if (lineTrees.length > 0) return lineTrees.map(parseTree);
        if (lines.some(function (l) { return typeof l.role === "string"; })) return [parseMessages(lines, "messages")];
        return [];
    }

    function parseSessionFile(text, now, pieces) {
        if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
        return buildAll(drafts(text), now, pieces);
    }

    function buildAll(found, now, pieces) {
        if (now === undefined) now = Date.now();
        var out = [];
        for (var i = 0; i < found.length; i++) {
            var r = build(found[i], now, pieces);
            if (r && r.messages.length > 0) out.push(r);
        }
        return out;
    }

    function parse(text, now) {
        if (typeof text !== "string") return "[]";
        return JSON.stringify(parseSessionFile(text, typeof now === "number" ? now : undefined, false));
    }

    // What `parse` gives, as values for the host to write, wire texts in
    // pieces.
    function records(text, now) {
        if (typeof text !== "string") return [];
        return parseSessionFile(text, typeof now === "number" ? now : undefined, true);
    }

    // A reader of one JSON-lines file whose lines the host splits: the host
    // hands the lines' texts, in file order and without their line breaks, to
    // `add` in lists of any length, then takes the records from `finish`.
    // The records are values, not JSON text, so that large files need no
    // second encoding. The rules are those of `parse`: as soon as one line is
    // a Claude Code line the whole file is read as Claude Code, so from then
    // on every line goes straight to that reader and no parsed line is kept;
    // until then (and for every other format) the parsed lines are kept for
    // the detection at the end.
    function readLines(now) {
        var kept = [];
        var taken = { objects: 0, bad: 0 };
        var claude = null;

        function add(rows) {
            if (!Array.isArray(rows)) return;
            for (var j = 0; j < rows.length; j++) {
                var v = lineValue(rows[j], taken);
                if (v === undefined) continue;
                taken.objects++;
                if (claude) {
                    claudeLine(claude, v);
                } else if (isClaudeLine(v)) {
                    claude = claudeReader();
                    for (var k = 0; k < kept.length; k++) claudeLine(claude, kept[k]);
                    kept = [];
                    claudeLine(claude, v);
                } else {
                    kept.push(v);
                }
            }
        }

        function finish() {
            if (!(taken.objects > 0 && taken.bad <= Math.max(2, taken.objects * 0.05))) return [];
            var found = claude ? [claude.d] : lineDrafts(kept);
            kept = [];
            claude = null;
            return buildAll(found, typeof now === "number" ? now : undefined, true);
        }

        return { add: add, finish: finish };
    }

    // The object of one line, or undefined (a bad line is counted).
    function lineValue(row, taken) {
        if (typeof row !== "string") row = str(row);
        if (row.charCodeAt(row.length - 1) === 13) row = row.slice(0, -1);
        if (blankRow(row)) return undefined;
        var v;
        try {
            v = JSON.parse(row);
        } catch (e) {
            if (row.trim() !== "") taken.bad++;
            return undefined;
        }
        return isObj(v) ? v : undefined;
    }

    function looksLikeSession(name, head) {
        if (!/\.(jsonl|json|ndjson)$/i.test(str(name))) return false;
        head = str(head);
        return /"sessionId"/.test(head) || /"type":\s*"(session_meta|response_item|summary)"/.test(head) ||
            /"parentUuid"/.test(head) || /"(mapping|fragments)"\s*:/.test(head);
    }

    return { parse: parse, records: records, readLines: readLines, looks: looksLikeSession, labels: SOURCE_LABEL };
})();
