// The page around the plug-in: loads the WebAssembly build, builds the
// parameter panel from the plug-in's own list, feeds frames from the built-in
// scene, the camera or a clip at the page's clock, and shows the frame rate.
// ?scene=figure|fullframe and ?set=Name=Value,... set the starting state;
// ?size=WxH the drawing size; ?clip=URL plays a clip instead; ?test=N renders N frames on a fixed clock and
// posts the pixels to the serving test harness instead of running live
// (&churn adds rounds of knobs moved every frame and size changes and counts
// the GL objects after each).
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
    const preset = query.get('set');
    if (preset) {
      const problem = api.apply(preset);
      if (problem) say('?set: ' + problem);
    }
    buildPanel();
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
    if (testFrames) runTest();
    else requestAnimationFrame(live);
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
      refresh();
      refreshers.push(refresh);
      form.append(label, input, shown);
    }
  }

  el('defaults').addEventListener('click', () => {
    for (const p of params) if (p.type !== kText && p.type !== kFile) api.set(p.index, p.default);
    refreshers.forEach((r) => r());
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

  // ---- live frames at the page's clock
  const t0 = performance.now();
  let shownAt = t0, framesShown = 0, msSum = 0, failedOnce = false;

  function live(now) {
    const seconds = (now - t0) / 1000;
    let fed = false;
    if (source === 'video' && video.readyState >= 2) fed = api.video(video.videoWidth, video.videoHeight) === 1;
    if (!fed) api.scene(sceneKind, seconds);
    const ms = api.frame(seconds);
    if (ms < 0 && !failedOnce) {
      failedOnce = true;
      say('The plug-in failed a frame.');
    }
    framesShown += 1;
    msSum += Math.max(0, ms);
    if (now - shownAt > 500) {
      const fps = framesShown * 1000 / (now - shownAt);
      el('stats').textContent = `${fps.toFixed(1)} fps · plug-in ${(msSum / framesShown).toFixed(1)} ms · ${width}×${height}`;
      shownAt = now;
      framesShown = 0;
      msSum = 0;
    }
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

    // Knobs moved every frame and the drawing size changed, twice over: the
    // second round must end with as many GL objects as the first.
    // The same knob sequence every round (a seeded generator), so every object
    // the first round makes lazily is already there in the later ones.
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
        api.scene(sceneKind, (testFrames + round * 6 + f) / fps);
        if (api.frame((testFrames + round * 6 + f) / fps) < 0) problems.push(`the plug-in failed churn frame ${f}`);
        checkGl(`in churn frame ${f}`);
      }
      canvas.width = width;
      api.resize(width, height);
      return api.objects();
    };
    if (query.has('churn')) result.glObjects = [churn(0), churn(1), churn(2)];

    // The page's own frame rate: live frames on the browser's clock for two seconds.
    source = 'scene';
    const start = performance.now();
    let frames = 0;
    const tick = (now) => {
      api.scene(sceneKind, (now - t0) / 1000);
      api.frame((now - t0) / 1000);
      frames += 1;
      if (now - start < 2000) requestAnimationFrame(tick);
      else {
        result.fps = frames * 1000 / (now - start);
        checkGl('in live frames');
        report(result);
      }
    };
    requestAnimationFrame(tick);
  }
})();
