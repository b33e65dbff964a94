#!/usr/bin/env python3
"""The web page in a real browser (Debian's chromium, headless), against the
native Linux build.

For each preset the page renders the built-in scene on a fixed host clock
(?test=N: frames 0..N-1 at 30 frames per second) and posts its canvas pixels
here; the offline renderer (zyki-render) renders the same scene, size,
parameters and host times natively. The last frames are compared channel by
channel after both are unpremultiplied the same way. The page must also report
no console error, no GL error, no failed frame, and as many GL objects after a
second and a third round of knobs moved every frame and size changes as after
the first (one preset). The page's frame rate and the plug-in's milliseconds
per frame there are printed beside the native figure of the same frames.

The showroom: one look picked through the page's "Looks" chooser must give the
canvas the native render gives with that look's settings (from looks.json);
the link the page's "Copy link" writes, with a knob no page has added to it,
must reopen to the same canvas and name that knob on the page; a 2-second
recording of the live frames must be a WebM file that ffmpeg decodes to frames
of the canvas size; the status line must show figures from the live frames;
and every knob must move on a key.

The BPM field: with Sync on Beat, a tempo typed into it (?bpm= types it) must
give the canvas the native render at that --bpm gives, one unlike the native
render at the page's starting 120, and the copied link must carry it. The field,
Tap and the beat light sit in the row under Sync, and the light is lit through
the first quarter of each beat of that tempo (and marks a bar's first), at host
times the test picks.

Opened from disk (file://), where the browser refuses to fetch the WebAssembly,
the page must say how to serve its folder: the one command, and the address.

Then a run with a clip the browser cannot play must show the page's message
and go on with the scene, and a run without WebGL 2 must show the page's
one-line message; neither may leave anything in the console.

Tolerance: the two renders run the same code on different compilers and GL
implementations (llvmpipe against SwiftShader through ANGLE), and the effect
keys to black and white at a threshold, so a pixel near the threshold may land
on the other side. A preset passes when the mean absolute difference is at
most MEAN_LIMIT levels (of 255) and at most OFF_LIMIT of the pixels differ by
more than OFF_LEVEL levels in some channel.
"""
import argparse
import base64
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MEAN_LIMIT = 3.0
# The look the showroom run picks, and a knob name only a newer page could have.
SHOWROOM_LOOK = "Calm at 4K"
FUTURE_KNOB = "Future_Knob"
# The same page code, browser and clock twice: the canvases agree to rounding.
SAME_PAGE_MEAN_LIMIT = 0.5
OFF_LEVEL = 32
OFF_LIMIT = 0.02
# The tempo run: Rate 10 steps a tenth of a beat, so that the 8 frames at 30
# frames a second end on step 6 at 174 BPM and on step 4 at 120.
TEMPO_BPM = 174
TEMPO_SET = ["Sync=Beat", "Rate=10", "Amount=0.9"]

# name, scene, --set list
PRESETS = [
    ("default-figure", "figure", []),
    ("fullframe-big-blocks", "fullframe", ["Block=0.3", "Amount=0.9", "Invert=true"]),
    ("figure-person-studio", "figure", ["Scope=Person", "Studio_3D=1", "Volume_3D=1", "Inertia=1"]),
    ("figure-debris-digital", "figure", ["Scope=Person", "Debris=1", "Material=Digital"]),
    ("fullframe-motion-reveal", "fullframe", ["Motion_Mode=Motion", "Motion=1", "Render_Scale=50%"]),
]


class Results:
    def __init__(self):
        self.lock = threading.Condition()
        self.body = None

    def put(self, body):
        with self.lock:
            self.body = body
            self.lock.notify_all()

    def take(self, timeout):
        end = time.time() + timeout
        with self.lock:
            while self.body is None and time.time() < end:
                self.lock.wait(max(0.1, end - time.time()))
            body, self.body = self.body, None
            return body


def serve(site, results):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=site, **k)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            self.send_response(204)
            self.end_headers()
            if self.path == "/result":
                results.put(body)

        def log_message(self, *a):
            pass

    Handler.extensions_map[".wasm"] = "application/wasm"
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def open_page(url, results, profile, extra_flags, timeout):
    args = ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--no-first-run", "--disable-quic", "--disable-dev-shm-usage",
            "--enable-logging=stderr", "--v=0",
            "--user-data-dir=" + profile] + extra_flags + [url]
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(args, stdout=log, stderr=log, start_new_session=True)
    try:
        body = results.take(timeout)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    log.seek(0)
    text = log.read().decode("utf-8", "replace")
    # What the page's console showed that the page itself could not catch
    # (the browser's own WebGL warnings among them).
    # The driver's performance notes (a read-back stalls the pipeline, which the
    # page's timing read does on purpose) are advice, not errors.
    console = [line for line in text.splitlines() if ":CONSOLE" in line and
               ("error" in line.lower() or "WebGL" in line or "Uncaught" in line) and
               "GL Driver Message (OpenGL, Performance" not in line]
    return (json.loads(body) if body else None), console


def native_last_frame(render, scene, size, frames, settings, work, bpm=None):
    out = os.path.join(work, "native")
    shutil.rmtree(out, ignore_errors=True)
    cmd = [render, "--scene", scene, "--size", size, "--frames", str(frames), "--fps", "30", "--quiet",
           "--out", out]
    if bpm is not None:
        cmd += ["--bpm", str(bpm)]
    for s in settings:
        cmd += ["--set", s]
    summary = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
    found = re.search(r"plug-in ([0-9.]+) ms/frame", summary)
    png = os.path.join(out, "frame_%05d.png" % (frames - 1))
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    return raw, (float(found.group(1)) if found else 0.0)


def page_straight(pixels, width, height):
    """The page's premultiplied, bottom-up pixels as the renderer writes PNGs."""
    out = bytearray(len(pixels))
    row = width * 4
    for y in range(height):
        src = pixels[(height - 1 - y) * row:(height - y) * row]
        dst = bytearray(src)
        for i in range(0, row, 4):
            a = src[i + 3]
            if a == 0:
                dst[i] = dst[i + 1] = dst[i + 2] = 0
                continue
            for c in range(3):
                dst[i + c] = min((src[i + c] * 255 + a // 2) // a, 255)
        out[y * row:(y + 1) * row] = dst
    return bytes(out)


def compare(a, b):
    total = 0
    off = 0
    for i in range(0, len(a), 4):
        d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]), abs(a[i + 3] - b[i + 3]))
        total += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) + abs(a[i + 3] - b[i + 3])
        if d > OFF_LEVEL:
            off += 1
    pixels = len(a) // 4
    return total / len(a), off / pixels


def page_problems(page, console, timeout):
    problems = []
    if page is None:
        problems.append("the page posted no result within %d s" % timeout)
    else:
        problems += ["page: " + p for p in page.get("problems", [])]
        if not page.get("started"):
            problems.append("the page did not start: %s" % page.get("message"))
    return problems + ["console: " + c for c in console]


def recording_problems(data, width, height, work):
    """A WebM file ffmpeg decodes to frames of the canvas size."""
    path = os.path.join(work, "recording.webm")
    with open(path, "wb") as f:
        f.write(data)
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height", "-show_entries", "format=format_name",
                            "-of", "json", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        return ["ffprobe cannot read the recording: %s" % probe.stderr.decode("utf-8", "replace").strip()], ""
    info = json.loads(probe.stdout)
    stream = (info.get("streams") or [{}])[0]
    problems = []
    if "webm" not in info.get("format", {}).get("format_name", ""):
        problems.append("the recording is not WebM: %s" % info.get("format"))
    if (stream.get("width"), stream.get("height")) != (width, height):
        problems.append("the recording is %sx%s, the canvas %dx%d" % (stream.get("width"), stream.get("height"),
                                                                      width, height))
    # Every recorded frame once: the recorder's timestamps are irregular, and
    # ffmpeg would otherwise repeat frames to a constant rate.
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                          "-pix_fmt", "rgba", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    frames = len(raw.stdout) // (width * height * 4)
    if raw.returncode != 0 or frames < 2 or len(raw.stdout) % (width * height * 4):
        problems.append("ffmpeg decoded %d bytes (%d frames of %dx%d): %s" % (
            len(raw.stdout), frames, width, height, raw.stderr.decode("utf-8", "replace").strip()))
    return problems, "%s %dx%d, %d frames, %d KB" % (stream.get("codec_name"), width, height, frames,
                                                     len(data) // 1024)


def report(name, lines, problems):
    """Prints a check's name (FAILED when it found problems), its lines and its problems; returns the problems."""
    print("%-26s %s" % (name, "" if not problems else "FAILED"))
    for line in lines + problems:
        print("    " + line)
    return problems


def showroom(base, o, results, render, work):
    """The Looks chooser, Copy link, Record, the status line and the keyboard, in two page runs."""
    with open(os.path.join(o.site, "looks.json")) as f:
        look = next(l for l in json.load(f)["looks"] if l["name"] == SHOWROOM_LOOK)
    url = "%s?test=%d&size=%s&look=%s&record=2" % (base, o.frames, o.size, urllib.parse.quote(look["name"]))
    page, console = open_page(url, results, os.path.join(work, "profile-look"), [], o.timeout)
    problems = page_problems(page, console, o.timeout)
    lines = []
    if page and page.get("started"):
        ours = page_straight(base64.b64decode(page["pixels"]), page["width"], page["height"])
        native, _ = native_last_frame(render, look["scene"], o.size, o.frames, look["set"], work)
        mean, off = compare(ours, native)
        lines.append("look '%s' from the chooser against the native render of its settings: mean |diff| %.2f, "
                     "pixels off by >%d: %.2f%%" % (look["name"], mean, OFF_LEVEL, 100 * off))
        if len(native) != len(ours) or mean > MEAN_LIMIT or off > OFF_LIMIT:
            problems.append("the chosen look differs from its settings (mean %.2f, %.2f%% off)" % (mean, 100 * off))
        problems += ["keyboard: " + k for k in page.get("keyboard", ["no keyboard check ran"])]
        stats = page.get("stats", "")
        lines.append("status line: %s" % stats)
        if not re.match(r"^\d+\.\d fps · plug-in (\d+\.\d|< 0\.1) ms · %d×%d$" % (page["width"], page["height"]),
                        stats) or "plug-in 0.0 ms" in stats:
            problems.append("the status line shows no figures of the live frames: %r" % stats)
        if page.get("recording"):
            found, summary = recording_problems(base64.b64decode(page["recording"]), page["width"], page["height"],
                                                work)
            problems += found
            lines.append("recording of 2 s: %s" % summary)
        else:
            problems.append("no recording: %s" % page.get("recordingProblem"))

        # The copied link, as a newer page might have written it, reopened.
        link = urllib.parse.urlsplit(page.get("link", ""))
        query = urllib.parse.parse_qs(link.query)
        if query.get("scene") != [look["scene"]]:
            problems.append("the link does not carry the look's scene: %s" % page.get("link"))
        sets = query.get("set", [""])[0]
        lines.append("copied link: ?%s" % link.query)
        extended = "%s?test=%d&size=%s&scene=%s&set=%s" % (
            base, o.frames, o.size, query.get("scene", [""])[0],
            urllib.parse.quote((sets + "," if sets else "") + FUTURE_KNOB + "=1", safe=",="))
        again, console = open_page(extended, results, os.path.join(work, "profile-link"), [], o.timeout)
        problems += page_problems(again, console, o.timeout)
        if again and again.get("started"):
            theirs = page_straight(base64.b64decode(again["pixels"]), again["width"], again["height"])
            mean, off = compare(ours, theirs)
            lines.append("the link reopened: mean |diff| %.2f from the chosen look" % mean)
            if len(theirs) != len(ours) or mean > SAME_PAGE_MEAN_LIMIT:
                problems.append("the link reopens to another canvas (mean %.2f > %.2f)" % (mean, SAME_PAGE_MEAN_LIMIT))
            message = again.get("message") or ""
            lines.append("message for the unknown knob: %s" % message)
            if FUTURE_KNOB not in message:
                problems.append("the page did not name the unknown knob: %r" % message)
    return report("showroom", lines, problems)


def beat_light_times():
    """Host times 0.2, 0.35 and 0.6 of a beat into each of the first eight beats at TEMPO_BPM, with
    what the light must show there: lit through a beat's first quarter, marked on a bar's first
    beat (the page's transport: four beats to the bar, bar phase 0 at host time 0)."""
    beat = 60.0 / TEMPO_BPM
    return [((b + f) * beat, f < 0.25, b % 4 == 0) for b in range(8) for f in (0.2, 0.35, 0.6)]


def beat_light_problems(page):
    problems = []
    place = page.get("beat") or {}
    if not place.get("besideSync"):
        problems.append("the BPM field, Tap and the beat light are not in the row under Sync: %s" % place)
    shown = page.get("beatLight") or []
    expected = beat_light_times()
    if len(shown) != len(expected):
        return problems + ["the page showed the beat light at %d times, asked for %d" % (len(shown), len(expected))]
    for (at, on, bar), got in zip(expected, shown):
        if got.get("on") != on or (on and got.get("bar") != bar):
            problems.append("beat light at %.4f s: %s, expected %s%s" % (
                at, "lit" if got.get("on") else "dark", "lit" if on else "dark", " (bar)" if on and bar else ""))
    return problems


def file_page(site, work):
    """The page opened from disk: it cannot fetch its WebAssembly there, so it must say how to
    serve the folder, in one command naming that folder."""
    url = "file://" + urllib.parse.quote(os.path.abspath(os.path.join(site, "index.html")))
    args = ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--disable-background-networking", "--disable-component-update", "--no-first-run",
            "--user-data-dir=" + os.path.join(work, "profile-file"), "--virtual-time-budget=3000", "--dump-dom", url]
    problems = []
    try:
        dom = subprocess.run(args, capture_output=True, text=True, timeout=120, start_new_session=True).stdout
    except subprocess.TimeoutExpired:
        return report("from-disk", [], ["the browser did not return the page opened from disk"])
    found = re.search(r'<p id="message"[^>]*>(.*?)</p>', dom, re.S)
    message = re.sub(r"<[^>]+>", "", found.group(1)) if found else ""
    message = message.replace("&quot;", '"').replace("&amp;", "&")
    command = 'python3 -m http.server --directory "%s/"' % os.path.abspath(site)
    if command not in message:
        problems.append("opened from disk the page says %r, not the command %s" % (message, command))
    if "http://localhost:8000/" not in message:
        problems.append("opened from disk the page does not say which address to open: %r" % message)
    return report("from-disk", [message], problems)


def tempo_field(base, o, results, render, work):
    """A tempo typed into the BPM field drives the steps as the renderer's --bpm does; the field,
    Tap and the beat light sit under Sync, and the light shows the page's beats."""
    url = "%s?test=%d&size=%s&scene=fullframe&set=%s&bpm=%d&beatAt=%s" % (
        base, o.frames, o.size, ",".join(TEMPO_SET), TEMPO_BPM, ",".join("%.6f" % t for t, _, _ in beat_light_times()))
    page, console = open_page(url, results, os.path.join(work, "profile-tempo"), [], o.timeout)
    problems = page_problems(page, console, o.timeout)
    lines = []
    if page and page.get("started"):
        problems += beat_light_problems(page)
        lines.append("beat light: %d times checked; BPM, Tap and light under Sync: %s" % (
            len(page.get("beatLight") or []), (page.get("beat") or {}).get("besideSync")))
        ours = page_straight(base64.b64decode(page["pixels"]), page["width"], page["height"])
        native, _ = native_last_frame(render, "fullframe", o.size, o.frames, TEMPO_SET, work, TEMPO_BPM)
        mean, off = compare(ours, native)
        lines.append("BPM field at %d against the native render at --bpm %d: mean |diff| %.2f, pixels off by >%d: "
                     "%.2f%%" % (TEMPO_BPM, TEMPO_BPM, mean, OFF_LEVEL, 100 * off))
        if len(native) != len(ours) or mean > MEAN_LIMIT or off > OFF_LIMIT:
            problems.append("the canvas at %d BPM differs from the native render at that tempo (mean %.2f, %.2f%% off)"
                            % (TEMPO_BPM, mean, 100 * off))
        start, _ = native_last_frame(render, "fullframe", o.size, o.frames, TEMPO_SET, work, 120)
        mean, off = compare(ours, start)
        lines.append("against the native render at --bpm 120: mean |diff| %.2f, pixels off by >%d: %.2f%%" % (
            mean, OFF_LEVEL, 100 * off))
        if mean <= MEAN_LIMIT and off <= OFF_LIMIT:
            problems.append("the tempo typed in changed nothing: the canvas matches the native render at 120 BPM")
        link = page.get("link", "")
        lines.append("copied link: %s" % link[link.find("?"):])
        if urllib.parse.parse_qs(urllib.parse.urlsplit(link).query).get("bpm") != [str(TEMPO_BPM)]:
            problems.append("the link does not carry the tempo: %s" % link)
    return report("bpm-field", lines, problems)


def main():
    # Stopped from outside (a timeout), still close the browser it opened.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--render", required=True)
    ap.add_argument("--size", default="320x180")
    ap.add_argument("--frames", type=int, default=8)
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--only", help="run only the preset of this name, 'showroom', 'bpm-field' or 'from-disk' (and "
                    "the message checks)")
    o = ap.parse_args()
    width, height = (int(v) for v in o.size.split("x"))

    results = Results()
    server = serve(o.site, results)
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, scene, settings in PRESETS:
            if o.only and name != o.only:
                continue
            url = "%s?test=%d&size=%s&scene=%s" % (base, o.frames, o.size, scene)
            churn = name == PRESETS[0][0]  # one preset is enough for the object count
            if churn:
                url += "&churn"
            if settings:
                url += "&set=" + ",".join(settings)
            page, console = open_page(url, results, os.path.join(work, "profile-" + name), [], o.timeout)
            problems = []
            if page is None:
                problems.append("the page posted no result within %d s" % o.timeout)
            else:
                problems += ["page: " + p for p in page.get("problems", [])]
                if not page.get("started"):
                    problems.append("the page did not start: %s" % page.get("message"))
            problems += ["console: " + c for c in console]
            line = "%-26s" % name
            if page and page.get("started"):
                ours = page_straight(base64.b64decode(page["pixels"]), page["width"], page["height"])
                native, native_ms = native_last_frame(o.render, scene, o.size, o.frames, settings, work)
                if len(native) != len(ours):
                    problems.append("sizes differ")
                else:
                    mean, off = compare(ours, native)
                    line += " mean |diff| %.2f, pixels off by >%d: %.2f%%" % (mean, OFF_LEVEL, 100 * off)
                    if mean > MEAN_LIMIT or off > OFF_LIMIT:
                        problems.append("canvas differs from the native render (mean %.2f > %.2f or %.2f%% > %.2f%%)"
                                        % (mean, MEAN_LIMIT, 100 * off, 100 * OFF_LIMIT))
                line += "; plug-in %.0f ms/frame median (native llvmpipe %.0f), page %.1f fps at %s" % (
                    page.get("pluginMs", 0), native_ms, page.get("fps", 0), o.size)
                if churn:
                    objects = page.get("glObjects", [])
                    line += "; GL objects after rounds of knob and size changes %s" % objects
                    if len(objects) != 3 or objects[1] != objects[2]:
                        problems.append("GL objects grew between rounds of knob and size changes: %s" % objects)
            print(line + ("" if not problems else "  FAILED"))
            for p in problems:
                print("    " + p)
            failures += problems

        if not o.only or o.only == "showroom":
            failures += showroom(base, o, results, o.render, work)
        if not o.only or o.only == "bpm-field":
            failures += tempo_field(base, o, results, o.render, work)
        if not o.only or o.only == "from-disk":
            failures += file_page(o.site, work)

        # A clip the browser cannot play (the page's own style sheet): a message,
        # the built-in scene goes on, nothing in the console.
        page, console = open_page(base + "?test=1&size=" + o.size + "&clip=style.css", results,
                                  os.path.join(work, "profile-badclip"), [], 120)
        problems = ["console: " + c for c in console]
        if page is None or page.get("playing") or "cannot play" not in (page.get("message") or ""):
            problems.append("an unplayable clip gave %s" % (page and page.get("message")))
        elif page.get("problems"):
            problems += ["page: " + p for p in page["problems"]]
        print("%-26s %s" % ("unplayable-clip", (page or {}).get("message")) + ("" if not problems else "  FAILED"))
        for p in problems:
            print("    " + p)
        failures += problems

        # No WebGL 2: one line on the page, nothing in the console.
        page, console = open_page(base + "?test=1", results, os.path.join(work, "profile-nowebgl2"),
                                  ["--disable-webgl2"], 120)
        problems = ["console: " + c for c in console]
        if page is None or page.get("started") or "WebGL 2" not in (page.get("message") or ""):
            problems.append("without WebGL 2 the page reported %s" % (page and page.get("message")))
        elif page.get("problems"):
            problems += ["page: " + p for p in page["problems"]]
        print("%-26s %s" % ("no-webgl2", (page or {}).get("message")) + ("" if not problems else "  FAILED"))
        for p in problems:
            print("    " + p)
        failures += problems
    server.shutdown()
    if failures:
        print("browser test: %d problems" % len(failures))
        return 1
    print("browser test: all presets match the native render")
    return 0


if __name__ == "__main__":
    sys.exit(main())
