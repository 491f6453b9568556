// Beats of one decoded recording by the two peer trackers: essentia.js's RhythmExtractor2013
// (multi-feature) and music-tempo (BeatRoot). Input: a 16-bit PCM WAV at 44.1 kHz (the rate
// both expect); output: JSON with each peer's tempo and beat times in seconds.
//     node track.js IN.wav OUT.json
'use strict';
const fs = require('fs');

function readWav(path) {
  const b = fs.readFileSync(path);
  if (b.toString('ascii', 0, 4) !== 'RIFF' || b.toString('ascii', 8, 12) !== 'WAVE') throw new Error('not a WAV file');
  let pos = 12, channels = 0, rate = 0, bits = 0, data = null;
  while (pos + 8 <= b.length) {
    const id = b.toString('ascii', pos, pos + 4);
    let size = b.readUInt32LE(pos + 4);
    const body = pos + 8;
    if (id === 'fmt ') {
      channels = b.readUInt16LE(body + 2);
      rate = b.readUInt32LE(body + 4);
      bits = b.readUInt16LE(body + 14);
    } else if (id === 'data') {
      size = Math.min(size, b.length - body);
      data = b.subarray(body, body + size);
    }
    pos = body + size + (size & 1);
  }
  if (!data || bits !== 16 || channels < 1) throw new Error('needs 16-bit PCM');
  const frames = Math.floor(data.length / (2 * channels));
  const mono = new Float32Array(frames);
  for (let i = 0; i < frames; ++i) {
    let s = 0;
    for (let c = 0; c < channels; ++c) s += data.readInt16LE(2 * (i * channels + c));
    mono[i] = s / channels / 32768;
  }
  return { rate, mono };
}

const [input, output] = process.argv.slice(2);
const { rate, mono } = readWav(input);
if (rate !== 44100) throw new Error('expects 44100 Hz, got ' + rate);

const { EssentiaWASM, Essentia } = require('essentia.js');
const essentia = new Essentia(EssentiaWASM);
const vec = essentia.arrayToVector(mono);
const re = essentia.RhythmExtractor2013(vec, 208, 'multifeature', 40);
const essentiaBeats = Array.from(essentia.vectorToArray(re.ticks));

// BeatRoot throws when it finds no tempo at all: kept as no beats, so the peers disagree there.
const MusicTempo = require('music-tempo');
let beatrootBeats = [], beatrootBpm = 0, beatrootError;
try {
  const mt = new MusicTempo(mono);
  beatrootBeats = mt.beats.map(Number);
  beatrootBpm = Number(mt.tempo);
} catch (e) {
  beatrootError = String(e.message || e);
}

const round = (t) => Math.round(t * 1e4) / 1e4;
fs.writeFileSync(output, JSON.stringify({
  seconds: round(mono.length / rate),
  essentia: { tool: 'essentia.js ' + require('essentia.js/package.json').version + ' RhythmExtractor2013 multifeature',
              bpm: round(re.bpm), beats: essentiaBeats.map(round) },
  beatroot: { tool: 'music-tempo ' + require('music-tempo/package.json').version + ' (BeatRoot)',
              bpm: round(beatrootBpm), beats: beatrootBeats.map(round),
              ...(beatrootError ? { error: beatrootError } : {}) },
}) + '\n');
