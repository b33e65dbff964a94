// The page around the plug-in: loads the WebAssembly build, builds the
// parameter panel from the plug-in's own list, feeds frames from the built-in
// scene, the camera or a clip at the page's clock, and shows the frame rate.
// ?scene=figure|fullframe, ?set=Name=Value,... and ?bpm=N (through the BPM
// field) set the starting state (what "Copy link" writes); ?size=WxH the
// drawing size; ?clip=URL plays a clip instead;
// ?test=N renders N frames on a fixed clock and posts the pixels to the serving
// test harness instead of running live (&churn adds rounds of knobs moved every
// frame and size changes and counts the GL objects after each; &look=NAME picks
// that look through the chooser first; &record=S records S seconds of the live
// frames that follow and posts the file too; &beatAt=T,... posts the beat light
// at those host times).
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const el = (id) => document.getElementById(id);
  const canvas = el('canvas');
  const video = el('video');
  const problems = []; // console errors and GL errors, for the test harness
  const say = (text) => { el('message').textContent = text; };

  const testFrames = query.has('test') ? Math.max(1, parseInt(query.get('test'), 10) || 8) : 0;

  function report(result) {
    if (!testFrames) return;
    result.problems = problems;
    fetch('/result', { method: 'POST', body: JSON.stringify(result) });
  }

  // Errors anywhere in the page are what the test looks for; keep them too.
  const consoleError = console.error.bind(console);
  console.error = (...args) => { problems.push(args.join(' ')); consoleError(...args); };
  window.addEventListener('error', (e) => problems.push('uncaught: ' + e.message));
  window.addEventListener('unhandledrejection', (e) => problems.push('unhandled rejection: ' + e.reason));

  function parseSize(text) {
    const m = /^(\d+)x(\d+)$/.exec(text || '');
    if (!m) return null;
    const w = +m[1], h = +m[2];
    return w >= 16 && h >= 16 && w <= 4096 && h <= 4096 ? [w, h] : null;
  }

  let [width, height] = parseSize(query.get('size')) || [640, 360];
  canvas.width = width;
  canvas.height = height;
  let sceneKind = query.get('scene') === 'fullframe' ? 1 : 0;
  el('scene').value = sceneKind ? 'fullframe' : 'figure';
  if (!parseSize(query.get('size')) || !el('size').querySelector(`option[value="${width}x${height}"]`)) {
    const o = document.createElement('option');
    o.value = o.textContent = `${width}x${height}`;
    el('size').appendChild(o);
  }
  el('size').value = `${width}x${height}`;

  // Without WebGL 2 nothing can run: say so before loading anything.
  if (!document.createElement('canvas').getContext('webgl2')) {
    const text = 'This browser has no WebGL 2, which the effect needs; try a current Chrome, Edge, Firefox or Safari.';
    say(text);
    report({ started: false, message: text });
    return;
  }

  // Opened from disk, the browser refuses to fetch the effect's WebAssembly (and
  // the looks): say how to serve the folder instead of staying blank.
  if (location.protocol === 'file:') {
    const folder = decodeURIComponent(location.pathname.replace(/[^/]*$/, '')).replace(/^\/([A-Za-z]:)/, '$1');
    const here = document.createElement('code');
    here.textContent = `python3 -m http.server --directory "${folder}"`;
    const open = document.createElement('a');
    open.href = open.textContent = 'http://localhost:8000/' + location.search;
    const message = el('message');
    message.textContent = '';
    message.append('This page cannot run from a file: browsers refuse to load its code from disk. ' +
      'Serve its folder with one command in a terminal, ', here, ', then open ', open, '.');
    return;
  }

  const messages = {
    1: 'This browser could not make a WebGL 2 context for the effect.',
    2: 'This browser\'s WebGL 2 cannot draw into float textures (EXT_color_buffer_float), which the effect\'s analysis needs.',
    3: 'This browser\'s WebGL 2 cannot filter float textures (OES_texture_float_linear), which the effect\'s analysis needs.',
    4: 'The plug-in failed to start in this browser\'s WebGL 2 (see the console).',
  };

  window.Module = {
    canvas,
    print: (text) => {
      console.log(text);
      if (/error/i.test(text)) problems.push(text);
    },
    printErr: (text) => { console.warn(text); problems.push(text); },
    // Renders for comparison follow the host's clock, as the offline renderer's do.
    preRun: [() => { if (testFrames) Module.ENV.FX_DEMO_CLOCK = '1'; }],
    onRuntimeInitialized: start,
    onAbort: () => say('The effect\'s code could not be loaded or started (see the console).'),
  };
  const script = document.createElement('script');
  script.src = 'zyki-web.js';
  script.onerror = () => say('The page could not load zyki-web.js; serve build-web/ over http (python3 -m http.server).');
  document.body.appendChild(script);

  let api = null;

  function start() {
    const w = (name, ret, args) => Module.cwrap(name, ret, args);
    api = {
      start: w('zw_start', 'number', ['number', 'number']),
      params: w('zw_params', 'string', []),
      apply: w('zw_apply', 'string', ['string']),
      set: w('zw_set', 'number', ['number', 'number']),
      get: w('zw_get', 'number', ['number']),
      display: w('zw_display', 'string', ['number']),
      resize: w('zw_resize', 'number', ['number', 'number']),
      scene: w('zw_scene', null, ['number', 'number']),
      video: w('zw_video', 'number', ['number', 'number']),
      frame: w('zw_frame', 'number', ['number']),
      tempo: w('zw_tempo', 'number', ['number', 'number', 'number']),
      barPhase: w('zw_bar_phase', 'number', ['number']),
      glError: w('zw_gl_error', 'number', []),
      read: w('zw_read', 'number', []),
      objects: w('zw_gl_objects', 'number', []),
    };
    const result = api.start(width, height);
    if (result !== 0) {
      say(messages[result] || 'The effect could not start.');
      report({ started: false, message: messages[result] });
      return;
    }
    params = JSON.parse(api.params());
    const preset = query.get('set');
    if (preset) {
      const problem = applySettings(preset);
      if (problem) say('?set: ' + problem);
    }
    buildPanel();
    if (query.has('bpm')) typeTempo(query.get('bpm'));
    const looksReady = loadLooks();
    const clip = query.get('clip');
    if (clip && testFrames) {
      // The test of a clip: what the page says once the browser has tried it.
      loadClip(clip, clip.split('/').pop(), (ok) => {
        api.scene(sceneKind, 0);
        if (api.frame(0) < 0) problems.push('the plug-in failed the frame after the clip');
        checkGl('after the clip');
        report({ started: true, playing: ok, message: el('message').textContent });
      });
      return;
    }
    if (clip) loadClip(clip, clip.split('/').pop());
    if (testFrames) {
      looksReady.then(() => {
        if (query.has('look')) chooseLook(query.get('look'));
        runTest();
      });
    } else requestAnimationFrame(live);
  }

  // Names as the plug-in's own reader takes them: its name or display name in
  // any case, blanks and underscores alike, or its index.
  function knowsKnob(name) {
    const loose = (text) => String(text).toLowerCase().replace(/_/g, ' ');
    if (/^\d+$/.test(name)) return +name < params.length;
    return params.some((p) => loose(p.name) === loose(name) || loose(p.displayName) === loose(name));
  }

  // A ?set= list: knobs this page does not have (a link from a newer page) are
  // named and left out, items that cannot be read are named, the rest apply.
  function applySettings(list) {
    const unknown = [];
    const rest = [];
    for (const item of list.split(',')) {
      if (!item) continue;
      const eq = item.indexOf('=');
      if (eq > 0 && !knowsKnob(item.slice(0, eq))) unknown.push(item.slice(0, eq));
      else rest.push(item);
    }
    const notes = [];
    if (unknown.length) {
      notes.push(`this page has no knob ${unknown.map((n) => `"${n}"`).join(', ')} (made by a newer page?), ` +
        'the other knobs are set');
    }
    const problem = rest.length ? api.apply(rest.join(',')) : '';
    if (problem) notes.push(problem);
    return notes.join('; ');
  }

  // ---- the panel, from the plug-in's own parameter list
  const kSwitch = 0, kEvent = 1, kOption = 11, kText = 100, kFile = 14;
  let params = [];
  const refreshers = [];

  function buildPanel() {
    params = JSON.parse(api.params());
    const form = el('params');
    form.textContent = '';
    refreshers.length = 0;
    for (const p of params) {
      if (p.type === kText || p.type === kFile) continue; // nothing of ours takes text
      const label = document.createElement('label');
      label.textContent = p.displayName;
      label.title = p.name;
      const shown = document.createElement('output');
      let input;
      if (p.type === kOption) {
        input = document.createElement('select');
        p.labels.forEach((text, i) => {
          const o = document.createElement('option');
          o.value = i;
          o.textContent = text;
          input.appendChild(o);
        });
      } else if (p.type === kSwitch || p.type === kEvent) {
        input = document.createElement('input');
        input.type = 'checkbox';
      } else {
        input = document.createElement('input');
        input.type = 'range';
        input.min = p.min;
        input.max = p.max;
        input.step = p.type === 13 ? 1 : (p.max - p.min) / 1000 || 0.001;
      }
      input.id = label.htmlFor = 'param-' + p.index;
      const refresh = () => {
        const v = api.get(p.index);
        if (input.type === 'checkbox') input.checked = v > 0.5;
        else input.value = input.tagName === 'SELECT' ? Math.round(v) : v;
        shown.textContent = api.display(p.index);
      };
      const send = () => {
        const v = input.type === 'checkbox' ? (input.checked ? 1 : 0) : parseFloat(input.value);
        api.set(p.index, v);
        shown.textContent = api.display(p.index);
      };
      input.addEventListener(input.tagName === 'SELECT' || input.type === 'checkbox' ? 'change' : 'input', send);
      // A knob moved by hand is no longer the chosen look.
      input.addEventListener(input.tagName === 'SELECT' || input.type === 'checkbox' ? 'change' : 'input',
        () => { el('looks').value = ''; });
      // The slider's own step is fine-grained for dragging, too small for keys:
      // arrows move 1% of the range, with Shift or Page keys 10%.
      if (input.type === 'range') input.addEventListener('keydown', (e) => stepByKey(e, input, p));
      refresh();
      refreshers.push(refresh);
      form.append(label, input, shown);
      if (p.name === 'Sync') form.append(beatRow);
    }
  }

  // The tempo Sync follows sits under Sync: the BPM field, Tap and a light on each beat.
  const beatRow = document.createElement('div');
  beatRow.id = 'beat';
  const beatLight = document.createElement('span');
  beatLight.id = 'beat-light';
  beatLight.title = 'The page\'s beat: lit on each beat, brighter on the first of the bar';
  beatLight.setAttribute('role', 'img');
  beatLight.setAttribute('aria-label', 'beat');
  const tapButton = el('tap');
  const bpmLabel = el('bpm').parentElement;
  beatRow.append(bpmLabel, tapButton, beatLight);

  function stepByKey(e, input, p) {
    const span = p.max - p.min;
    const big = e.shiftKey || e.key === 'PageUp' || e.key === 'PageDown';
    const steps = { ArrowRight: 1, ArrowUp: 1, PageUp: 1, ArrowLeft: -1, ArrowDown: -1, PageDown: -1 };
    let v;
    if (e.key in steps) v = parseFloat(input.value) + steps[e.key] * span * (big ? 0.1 : 0.01);
    else if (e.key === 'Home') v = p.min;
    else if (e.key === 'End') v = p.max;
    else return;
    e.preventDefault();
    input.value = Math.min(p.max, Math.max(p.min, v));
    input.dispatchEvent(new Event('input'));
  }

  function setDefaults() {
    for (const p of params) if (p.type !== kText && p.type !== kFile) api.set(p.index, p.default);
  }

  el('defaults').addEventListener('click', () => {
    setDefaults();
    refreshers.forEach((r) => r());
    el('looks').value = '';
  });

  // ---- looks: the guide's recipes and the demo's presets, from looks.json
  let looks = [];

  function loadLooks() {
    return fetch('looks.json')
      .then((r) => (r.ok ? r.json() : Promise.reject(new Error(`looks.json: ${r.status}`))))
      .then((data) => {
        looks = data.looks || [];
        const chooser = el('looks');
        const groups = new Map();
        looks.forEach((look, i) => {
          if (!groups.has(look.group)) {
            const g = document.createElement('optgroup');
            g.label = look.group;
            groups.set(look.group, g);
            chooser.appendChild(g);
          }
          const o = document.createElement('option');
          o.value = i;
          o.textContent = look.name;
          groups.get(look.group).appendChild(o);
        });
      })
      .catch(() => { el('looks').disabled = true; say('The looks could not be loaded; every knob still works.'); });
  }

  // Every knob the look names, the rest at their defaults, and its scene.
  function applyLook(look) {
    setDefaults();
    sceneKind = look.scene === 'fullframe' ? 1 : 0;
    el('scene').value = sceneKind ? 'fullframe' : 'figure';
    const problem = look.set.length ? applySettings(look.set.join(',')) : '';
    refreshers.forEach((r) => r());
    say(problem ? `${look.name}: ${problem}` : '');
  }

  function chooseLook(name) {
    const i = looks.findIndex((l) => l.name === name);
    if (i < 0) {
      problems.push(`no look named "${name}"`);
      return;
    }
    const chooser = el('looks');
    chooser.value = String(i);
    chooser.dispatchEvent(new Event('change'));
  }

  el('looks').addEventListener('change', (e) => {
    const look = looks[parseInt(e.target.value, 10)];
    if (look && api) applyLook(look);
  });

  // ---- the link: the scene and every knob away from its default
  // The shortest text that reads back as the same 32-bit value the plug-in holds.
  function valueText(p, v) {
    if (p.type === kOption) return p.labels[Math.round(v)] !== undefined ? p.labels[Math.round(v)] : String(Math.round(v));
    if (p.type === kSwitch || p.type === kEvent) return v > 0.5 ? 'true' : 'false';
    for (let digits = 1; digits < 10; digits++) {
      const text = String(parseFloat(v.toPrecision(digits)));
      if (Math.fround(parseFloat(text)) === Math.fround(v)) return text;
    }
    return String(v);
  }

  function currentLink() {
    const items = [];
    for (const p of params) {
      if (p.type === kText || p.type === kFile) continue;
      const v = api.get(p.index);
      if (Math.fround(v) === Math.fround(p.default)) continue;
      items.push(`${p.name}=${valueText(p, v)}`);
    }
    const q = new URLSearchParams();
    q.set('scene', sceneKind ? 'fullframe' : 'figure');
    if (items.length) q.set('set', items.join(','));
    if (tempo !== startTempo) q.set('bpm', String(tempo));
    // Commas and equals signs read fine in a query value and keep the link legible.
    return `${location.origin}${location.pathname}?${q.toString().replace(/%2C/g, ',').replace(/%3D/g, '=')}`;
  }

  el('copy-link').addEventListener('click', () => {
    if (!api) return;
    const link = currentLink();
    const field = el('link');
    field.value = link;
    field.hidden = false;
    const copied = () => say('Link copied: it opens this page with this scene and these knobs.');
    const manual = () => {
      field.focus();
      field.select();
      say('Copy the link from the field (the browser did not allow copying here).');
    };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(link).then(copied, manual);
    else manual();
  });

  // ---- recording: a few seconds of the canvas as WebM
  const kRecordSeconds = 5;

  function recordingType() {
    if (!canvas.captureStream || typeof MediaRecorder === 'undefined') return '';
    // VP8 first: cheaper to encode, so the recording keeps up on a slow machine.
    return ['video/webm;codecs=vp8', 'video/webm;codecs=vp9', 'video/webm']
      .find((t) => MediaRecorder.isTypeSupported(t)) || '';
  }

  let recorder = null;
  // Frames drawn since the recording started, and whether its time is up: it
  // ends with the time, but not before a few frames, so that a slow machine
  // still gets a clip rather than an empty file.
  let recordedFrames = 0, recordingTimeUp = false, recordTrack = null;
  const kFewestRecordedFrames = 4;

  function endRecordingWhenDone() {
    if (recorder && recorder.state === 'recording' && recordingTimeUp && recordedFrames >= kFewestRecordedFrames) {
      // Out of the drawing callback, once the last frame has gone to the recorder.
      const ending = recorder;
      setTimeout(() => { if (ending.state === 'recording') ending.stop(); }, 100);
    }
  }

  // Records `seconds` of the canvas with a countdown on the button; done(blob)
  // at the end, done(null) when it failed. False when this browser cannot record.
  function record(seconds, done) {
    const type = recordingType();
    if (!type) return false;
    const button = el('record');
    // One captured frame per drawn frame (requested after each draw) where the
    // browser offers it: a slow machine's frames are then all in the file.
    const probe = canvas.captureStream(0);
    const perDraw = probe.getVideoTracks()[0] && typeof probe.getVideoTracks()[0].requestFrame === 'function';
    if (!perDraw) probe.getTracks().forEach((t) => t.stop());
    const stream = perDraw ? probe : canvas.captureStream(30);
    recordTrack = perDraw ? stream.getVideoTracks()[0] : null;
    const chunks = [];
    recorder = new MediaRecorder(stream, { mimeType: type });
    let left = seconds;
    recordedFrames = 0;
    recordingTimeUp = false;
    const show = () => { button.textContent = left > 0 ? `● Recording ${left} s` : '● Finishing…'; };
    const startedAt = performance.now();
    const timer = setInterval(() => {
      left = Math.max(0, Math.ceil(seconds - (performance.now() - startedAt) / 1000));
      show();
      if (left === 0) {
        recordingTimeUp = true;
        endRecordingWhenDone();
      }
    }, 250);
    const finish = (blob) => {
      clearInterval(timer);
      stream.getTracks().forEach((t) => t.stop());
      recorder = null;
      recordTrack = null;
      button.textContent = 'Record';
      button.classList.remove('recording');
      done(blob);
    };
    recorder.ondataavailable = (e) => { if (e.data && e.data.size) chunks.push(e.data); };
    recorder.onstop = () => finish(chunks.length ? new Blob(chunks, { type: 'video/webm' }) : null);
    recorder.onerror = () => finish(null);
    button.classList.add('recording');
    show();
    recorder.start(500);
    return true;
  }

  el('record').addEventListener('click', () => {
    if (!api) return;
    if (recorder) { // a second press ends it early
      if (recorder.state === 'recording') recorder.stop();
      return;
    }
    const started = record(kRecordSeconds, (blob) => {
      if (!blob) {
        say('The recording failed in this browser.');
        return;
      }
      const name = `zyki-tessaglide-${new Date().toISOString().slice(0, 19).replace(/[:T]/g, '-')}.webm`;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      say(`Recorded ${name} (${Math.max(1, Math.round(blob.size / 1024))} KB).`);
    });
    if (!started) say('This browser cannot record the canvas as WebM; everything else on the page works.');
    else say('');
  });

  // ---- sources: the built-in scene, the camera, a clip
  let source = 'scene';
  let stream = null;

  function backToScene(text) {
    if (text) say(text);
    source = 'scene';
    if (stream) stream.getTracks().forEach((t) => t.stop());
    stream = null;
    video.pause();
    video.removeAttribute('src');
    video.srcObject = null;
    setSize(el('size').value);
  }

  function setSize(text) {
    const size = parseSize(text);
    if (!size || !api) return;
    [width, height] = size;
    canvas.width = width;
    canvas.height = height;
    api.resize(width, height);
  }

  // A video keeps its own shape: the drawing buffer takes its aspect.
  function fitToVideo() {
    if (!video.videoWidth || !video.videoHeight) return;
    const w = parseSize(el('size').value)[0];
    const h = Math.max(16, Math.round(w * video.videoHeight / video.videoWidth));
    if (w !== width || h !== height) setSize(`${w}x${h}`);
  }

  el('scene').addEventListener('change', (e) => { sceneKind = e.target.value === 'fullframe' ? 1 : 0; });
  el('size').addEventListener('change', (e) => { if (source === 'scene') setSize(e.target.value); else fitToVideo(); });
  el('builtin').addEventListener('click', () => backToScene(''));

  video.addEventListener('loadeddata', () => { if (video.src || video.srcObject) { source = 'video'; fitToVideo(); } });

  el('camera').addEventListener('click', async () => {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      say('This page has no camera access here (it needs https or localhost); the built-in scene goes on.');
      return;
    }
    try {
      const s = await navigator.mediaDevices.getUserMedia({ video: true, audio: false });
      backToScene('');
      stream = s;
      stream.getVideoTracks().forEach((t) => t.addEventListener('ended', () =>
        backToScene('The camera stopped; the built-in scene goes on.')));
      video.srcObject = stream;
      await video.play();
      say('Camera.');
    } catch (e) {
      const why = e && e.name === 'NotAllowedError' ? 'permission was refused'
        : e && e.name === 'NotFoundError' ? 'no camera was found' : (e && e.message) || 'it could not start';
      backToScene(`No camera: ${why}; the built-in scene goes on.`);
    }
  });

  // A clip by URL (a file the user picked, or ?clip=URL); done(true) once it
  // plays, done(false) when the browser cannot play it and the scene goes on.
  function loadClip(url, name, done) {
    backToScene('');
    let settled = false;
    const settle = (ok) => {
      if (settled) return;
      settled = true;
      if (done) done(ok);
    };
    const fail = () => {
      if (url.startsWith('blob:')) URL.revokeObjectURL(url);
      backToScene(`This browser cannot play "${name}"; the built-in scene goes on.`);
      settle(false);
    };
    video.onerror = fail;
    video.src = url;
    video.play().then(() => {
      say(`Playing "${name}".`);
      settle(true);
    }).catch((err) => {
      if (err && err.name !== 'AbortError') fail();
    });
  }

  el('clip').addEventListener('change', (e) => {
    const file = e.target.files && e.target.files[0];
    e.target.value = '';
    if (file) loadClip(URL.createObjectURL(file), file.name);
  });

  // ---- the beat: the page's transport sends the tempo and the bar phase of
  // its clock with every frame (four beats to the bar: FFGL has no time signature)
  const startTempo = 120;
  let tempo = startTempo;
  let lastSeconds = 0; // the host time of the last frame: tempo changes start there
  const bpmField = bpmLabel.querySelector('input');

  // From the host time of the last frame on; the field shows the tempo in use
  // (a value the plug-in's host refuses puts the last one back).
  function setTempo(bpm, onBeat) {
    tempo = api.tempo(lastSeconds, bpm, onBeat ? 1 : 0);
    bpmField.value = String(Math.round(tempo * 10) / 10);
  }
  bpmField.addEventListener('change', () => { if (api) setTempo(parseFloat(bpmField.value), false); });

  // As a performer types a tempo: into the field, then its change event.
  function typeTempo(text) {
    bpmField.value = text;
    bpmField.dispatchEvent(new Event('change'));
  }

  // Taps more than 2 s apart start again; the tempo of the last eight, and a beat on the last tap.
  const taps = [];
  tapButton.addEventListener('click', () => {
    const now = performance.now();
    if (taps.length && now - taps[taps.length - 1] > 2000) taps.length = 0;
    taps.push(now);
    if (taps.length > 8) taps.shift();
    if (taps.length < 2 || !api) return;
    const beatMs = (taps[taps.length - 1] - taps[0]) / (taps.length - 1);
    lastSeconds = testFrames ? lastSeconds : (now - t0) / 1000;
    setTempo(Math.round(600000 / beatMs) / 10, true);
  });

  // Lit through the first quarter of each beat of the page's transport (four to the bar).
  let lastBeat = -1;
  let beatsLit = 0;
  function showBeat(seconds) {
    const beats = api.barPhase(seconds) * 4;
    const beat = Math.floor(beats);
    if (beat !== lastBeat) {
      lastBeat = beat;
      beatsLit += 1;
    }
    beatLight.classList.toggle('on', beats - beat < 0.25);
    beatLight.classList.toggle('bar', beat === 0);
  }

  // ---- live frames at the page's clock
  const t0 = performance.now();
  // The figures shown are of measured frames only (a failed frame has no cost
  // to show), from the first one on, then refreshed twice a second.
  let shownAt = -1, framesShown = 0, msSum = 0, measured = 0, failedOnce = false, shownOnce = false;

  // Timed by the clock, not by the animation frame's stamp: a slow frame's
  // successor may carry a stamp from before the slow frame ended.
  function showStats(now) {
    const ms = measured ? msSum / measured : -1;
    const fps = now > shownAt && framesShown > 0 ? `${(framesShown * 1000 / (now - shownAt)).toFixed(1)}` : '–';
    const cost = ms < 0 ? '–' : ms > 0 && ms < 0.05 ? '< 0.1' : ms.toFixed(1);
    el('stats').textContent = `${fps} fps · plug-in ${cost} ms · ${width}×${height}`;
  }

  function liveFrame(now) {
    const seconds = (now - t0) / 1000;
    lastSeconds = seconds;
    let fed = false;
    if (source === 'video' && video.readyState >= 2) fed = api.video(video.videoWidth, video.videoHeight) === 1;
    if (!fed) api.scene(sceneKind, seconds);
    const ms = api.frame(seconds);
    showBeat(seconds);
    if (ms < 0 && !failedOnce) {
      failedOnce = true;
      say('The plug-in failed a frame.');
    }
    if (recorder) {
      if (recordTrack) recordTrack.requestFrame();
      recordedFrames += 1;
      endRecordingWhenDone();
    }
    const clock = performance.now();
    if (shownAt < 0) shownAt = clock; // the first frame starts the count
    else framesShown += 1;
    if (ms >= 0) {
      measured += 1;
      msSum += ms;
    }
    if (!shownOnce && ms >= 0) {
      shownOnce = true;
      showStats(clock);
    }
    if (clock - shownAt > 500 && measured) {
      showStats(clock);
      shownAt = clock;
      framesShown = 0;
      msSum = 0;
      measured = 0;
    }
  }

  function live(now) {
    liveFrame(now);
    requestAnimationFrame(live);
  }

  // ---- test mode: frames on a fixed clock, pixels to the harness
  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function checkGl(where) {
    const e = api.glError();
    if (e) problems.push(`GL error 0x${e.toString(16)} ${where}`);
  }

  function runTest() {
    const fps = 30;
    const msEach = [];
    for (let f = 0; f < testFrames; f++) {
      api.scene(sceneKind, f / fps);
      lastSeconds = f / fps;
      const ms = api.frame(f / fps);
      if (ms < 0) problems.push(`the plug-in failed frame ${f}`);
      msEach.push(Math.max(0, ms));
      checkGl(`after frame ${f}`);
    }
    const at = api.read();
    const pixels = Module.HEAPU8.slice(at, at + width * height * 4);
    const result = { started: true, width, height, frames: testFrames, pixels: base64(pixels),
      // The median: the first frames also build the programs made on first need.
      pluginMs: msEach.sort((a, b) => a - b)[Math.floor(msEach.length / 2)] };

    // ?beatAt=T,...: the beat light as it stands at those host times.
    const beatAt = (query.get('beatAt') || '').split(',').filter((t) => t !== '').map(Number);
    if (beatAt.length) {
      result.beatLight = beatAt.map((t) => {
        showBeat(t);
        return { at: t, on: beatLight.classList.contains('on'), bar: beatLight.classList.contains('bar') };
      });
      showBeat(lastSeconds);
    }

    // Knobs moved every frame and the drawing size changed, twice over: the
    // second round must end with as many GL objects as the first.
    // The same knob sequence every round (a seeded generator), so every object
    // the first round makes lazily is already there in the later ones. Programs
    // are started and first drawn one a frame, so each round ends with frames
    // at its last settings until the count has stood still for a while: what
    // the knobs asked for is built by then, and only a leak still grows.
    const churn = (round) => {
      let seed = 20261214;
      const random = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
      };
      for (let f = 0; f < 6; f++) {
        for (const p of params) {
          if (p.type === kText || p.type === kFile) continue;
          const r = random();
          api.set(p.index, p.type === kOption ? Math.floor(r * p.labels.length)
            : p.type === kSwitch || p.type === kEvent ? (r > 0.5 ? 1 : 0) : p.min + r * (p.max - p.min));
        }
        const w = f % 3 === 0 ? width + 32 * (f % 2 + 1) : width;
        canvas.width = w;
        api.resize(w, height);
        api.scene(sceneKind, (testFrames + round * 306 + f) / fps);
        if (api.frame((testFrames + round * 306 + f) / fps) < 0) problems.push(`the plug-in failed churn frame ${f}`);
        checkGl(`in churn frame ${f}`);
      }
      canvas.width = width;
      api.resize(width, height);
      let count = api.objects();
      for (let f = 0, still = 0; f < 300 && still < 30; f++) {
        const t = (testFrames + round * 306 + 6 + f) / fps;
        api.scene(sceneKind, t);
        if (api.frame(t) < 0) problems.push(`the plug-in failed a settling frame after churn round ${round}`);
        const now = api.objects();
        still = now === count ? still + 1 : 0;
        count = now;
      }
      checkGl(`after churn round ${round}`);
      return count;
    };
    if (query.has('churn')) result.glObjects = [churn(0), churn(1), churn(2)];

    result.link = currentLink();
    result.message = el('message').textContent;
    result.keyboard = keyboardProblems();

    // The page's own frame rate: live frames on the browser's clock for two
    // seconds, as the live page draws them (its status line too), recorded
    // when asked.
    source = 'scene';
    const start = performance.now();
    let frames = 0;
    let recording = query.has('record') ? 'pending' : 'none';
    if (recording === 'pending') {
      const started = record(parseFloat(query.get('record')) || 2, (blob) => {
        if (!blob) {
          result.recordingProblem = 'the recorder gave no data';
          recording = 'done';
          return;
        }
        const reader = new FileReader();
        reader.onload = () => {
          result.recording = reader.result.split(',')[1];
          recording = 'done';
        };
        reader.readAsDataURL(blob);
      });
      if (!started) {
        result.recordingProblem = 'this browser cannot record WebM';
        recording = 'done';
      }
    }
    const tick = (now) => {
      liveFrame(now);
      frames += 1;
      const clock = performance.now();
      if (clock - start < 2000 || frames < 3 || recording === 'pending') requestAnimationFrame(tick);
      else {
        result.fps = frames * 1000 / (clock - start);
        result.stats = el('stats').textContent;
        result.beat = beatPlace();
        checkGl('in live frames');
        report(result);
      }
    };
    requestAnimationFrame(tick);
  }

  // Where the BPM field, Tap and the beat light are, and how often the light came on.
  function beatPlace() {
    const sync = params.find((p) => p.name === 'Sync');
    const syncOutput = sync ? el('param-' + sync.index).nextElementSibling : null;
    return { besideSync: !!syncOutput && syncOutput.nextElementSibling === beatRow &&
               beatRow.contains(bpmField) && beatRow.contains(tapButton) && beatRow.contains(beatLight),
             beatsLit, tempo };
  }

  // Every knob can be reached with Tab and moved with keys: a range moves a
  // step on an arrow key, what the others do natively. Left as it was found.
  function keyboardProblems() {
    const found = [];
    for (const input of el('params').querySelectorAll('input, select')) {
      const name = input.labels && input.labels[0] ? input.labels[0].textContent : input.id;
      if (input.tabIndex < 0 || input.disabled) found.push(`${name} cannot be reached with Tab`);
      if (input.type !== 'range') continue;
      const before = input.value;
      const key = parseFloat(input.value) >= parseFloat(input.max) ? 'ArrowLeft' : 'ArrowRight';
      const index = parseInt(input.id.replace('param-', ''), 10);
      const was = api.get(index);
      input.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      if (api.get(index) === was) found.push(`${name} did not move on ${key}`);
      input.value = before;
      api.set(index, was);
    }
    refreshers.forEach((r) => r());
    return found;
  }
})();
