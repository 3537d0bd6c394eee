#!/usr/bin/env python3
"""Independent float64 reference of the log-mel front end and the forward pass.

usage: reference.py MODEL_DIR AUDIO OUT_DIR [--tokens N] [--language CODE] [--words SEGMENTS]

MODEL_DIR is a model in the hub's layout (see make_test_model.py); AUDIO holds
little-endian float32 samples at 16 kHz (at most 30 s). OUT_DIR receives
  mel.f32      n_mels x 3000 log-mel values
  encoder.f32  1500 x d_model encoder output
  logits.f32   vocab logits after <|startoftranscript|><|lang|><|transcribe|><|notimestamps|>
  greedy.json  {"prefix": [...], "tokens": [...]} N argmax steps with no logit filters
With --words, SEGMENTS is a JSON list of the text tokens of each segment of the
audio (one window from its first sample); OUT_DIR also receives
  words.json   [{"word": ..., "start": s, "end": s}, ...] the words' times from
               the cross-attention of the alignment heads, as the engine's word
               timing defines them
"""
import argparse
import json
import math
import os
import string
import struct

import numpy as np

SAMPLE_RATE, N_FFT, HOP, N_SAMPLES = 16000, 400, 160, 480000


def read_safetensors(path):
    with open(path, "rb") as f:
        n = struct.unpack("<Q", f.read(8))[0]
        header = json.loads(f.read(n))
        data = f.read()
    out = {}
    for name, t in header.items():
        if name == "__metadata__":
            continue
        b, e = t["data_offsets"]
        dt = {"F32": "<f4", "F16": "<f2"}[t["dtype"]]
        out[name] = np.frombuffer(data[b:e], dtype=dt).astype(np.float64).reshape(t["shape"])
    return out


def hz_to_mel(f):
    f = np.asarray(f, dtype=np.float64)
    f_sp, min_log_hz, min_log_mel, logstep = 200.0 / 3, 1000.0, 15.0, np.log(6.4) / 27.0
    return np.where(f >= min_log_hz, min_log_mel + np.log(np.maximum(f, 1e-10) / min_log_hz) / logstep, f / f_sp)


def mel_to_hz(m):
    m = np.asarray(m, dtype=np.float64)
    f_sp, min_log_hz, min_log_mel, logstep = 200.0 / 3, 1000.0, 15.0, np.log(6.4) / 27.0
    return np.where(m >= min_log_mel, min_log_hz * np.exp(logstep * (m - min_log_mel)), f_sp * m)


def mel_filters(n_mels):
    fft_freqs = np.linspace(0, SAMPLE_RATE / 2, 1 + N_FFT // 2)
    mel_f = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(SAMPLE_RATE / 2), n_mels + 2))
    fdiff = np.diff(mel_f)
    ramps = mel_f[:, None] - fft_freqs[None, :]
    weights = np.zeros((n_mels, len(fft_freqs)))
    for i in range(n_mels):
        lower = -ramps[i] / fdiff[i]
        upper = ramps[i + 2] / fdiff[i + 1]
        weights[i] = np.maximum(0, np.minimum(lower, upper))
    weights *= (2.0 / (mel_f[2:n_mels + 2] - mel_f[:n_mels]))[:, None]
    return weights


def log_mel(audio, n_mels):
    audio = np.concatenate([audio, np.zeros(max(0, N_SAMPLES - len(audio)))])[:N_SAMPLES]
    padded = np.pad(audio, (N_FFT // 2, N_FFT // 2), mode="reflect")
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(N_FFT) / N_FFT)
    frames = 1 + (len(padded) - N_FFT) // HOP
    idx = np.arange(N_FFT)[None, :] + HOP * np.arange(frames)[:, None]
    spectrum = np.fft.rfft(padded[idx] * window, axis=1)
    power = (np.abs(spectrum) ** 2)[:-1]
    mel = mel_filters(n_mels) @ power.T
    log_spec = np.log10(np.maximum(mel, 1e-10))
    log_spec = np.maximum(log_spec, log_spec.max() - 8.0)
    return (log_spec + 4.0) / 4.0


def gelu(x):
    from math import erf
    return 0.5 * x * (1 + np.vectorize(erf)(x / np.sqrt(2)))


def layer_norm(x, w, p):
    mu = x.mean(-1, keepdims=True)
    var = ((x - mu) ** 2).mean(-1, keepdims=True)
    return (x - mu) / np.sqrt(var + 1e-5) * w[p + ".weight"] + w[p + ".bias"]


def linear(x, w, p):
    y = x @ w[p + ".weight"].T
    return y + w[p + ".bias"] if p + ".bias" in w else y


def attention(xq, xkv, w, p, heads, causal, scores=None):
    q, k, v = linear(xq, w, p + ".q_proj"), linear(xkv, w, p + ".k_proj"), linear(xkv, w, p + ".v_proj")
    n, d = q.shape
    hd = d // heads
    out = np.zeros_like(q)
    for h in range(heads):
        s = slice(h * hd, (h + 1) * hd)
        a = (q[:, s] @ k[:, s].T) / np.sqrt(hd)
        if scores is not None:
            scores[h] = a.copy()
        if causal:
            a = a + np.triu(np.full((n, len(xkv)), -np.inf), 1)
        a = np.exp(a - a.max(-1, keepdims=True))
        a /= a.sum(-1, keepdims=True)
        out[:, s] = a @ v[:, s]
    return linear(out, w, p + ".out_proj")


def conv1d(x, weight, bias, stride):
    # x: (c_in, t); weight: (c_out, c_in, 3); padding 1
    xp = np.pad(x, ((0, 0), (1, 1)))
    t_out = (x.shape[1] + 2 - 3) // stride + 1
    cols = np.stack([xp[:, k: k + stride * (t_out - 1) + 1: stride] for k in range(3)], axis=2)
    return np.einsum("oik,itk->ot", weight, cols) + bias[:, None]


def encoder(mel, w, cfg):
    e = "model.encoder"
    x = gelu(conv1d(mel, w[e + ".conv1.weight"], w[e + ".conv1.bias"], 1))
    x = gelu(conv1d(x, w[e + ".conv2.weight"], w[e + ".conv2.bias"], 2))
    x = x.T + w[e + ".embed_positions.weight"][: x.shape[1]]
    for i in range(cfg["encoder_layers"]):
        p = "%s.layers.%d" % (e, i)
        h = layer_norm(x, w, p + ".self_attn_layer_norm")
        x = x + attention(h, h, w, p + ".self_attn", cfg["encoder_attention_heads"], False)
        h = layer_norm(x, w, p + ".final_layer_norm")
        x = x + linear(gelu(linear(h, w, p + ".fc1")), w, p + ".fc2")
    return layer_norm(x, w, e + ".layer_norm")


def decoder(tokens, audio, w, cfg, cross_scores=None):
    """cross_scores, when given, receives {(layer, head): tokens x frames} pre-softmax scores."""
    d = "model.decoder"
    x = w[d + ".embed_tokens.weight"][tokens] + w[d + ".embed_positions.weight"][: len(tokens)]
    heads = cfg["decoder_attention_heads"]
    for i in range(cfg["decoder_layers"]):
        p = "%s.layers.%d" % (d, i)
        h = layer_norm(x, w, p + ".self_attn_layer_norm")
        x = x + attention(h, h, w, p + ".self_attn", heads, True)
        h = layer_norm(x, w, p + ".encoder_attn_layer_norm")
        captured = {} if cross_scores is not None else None
        x = x + attention(h, audio, w, p + ".encoder_attn", heads, False, captured)
        if captured is not None:
            for head, a in captured.items():
                cross_scores[(i, head)] = a
        h = layer_norm(x, w, p + ".final_layer_norm")
        x = x + linear(gelu(linear(h, w, p + ".fc1")), w, p + ".fc2")
    x = layer_norm(x, w, d + ".layer_norm")
    return x @ w[d + ".embed_tokens.weight"].T


# Word timing: the reference procedure of the alignment heads.
TOKENS_PER_SECOND, SAMPLES_PER_FRAME, MEDIAN_WIDTH = 50, 320, 7
OPENING = "\"'“¿([{-"
CLOSING = "\"'.。,，!！?？:：”)]}、।॥…"


def bytes_to_unicode():
    bs = list(range(ord("!"), ord("~") + 1)) + list(range(ord("¡"), ord("¬") + 1)) + \
        list(range(ord("®"), ord("ÿ") + 1))
    cs = bs[:]
    n = 0
    for b in range(256):
        if b not in bs:
            bs.append(b)
            cs.append(256 + n)
            n += 1
    return {chr(c): b for b, c in zip(bs, cs)}


class Pieces:
    def __init__(self, tokenizer):
        byte_of = bytes_to_unicode()
        self.bytes = {i: bytes(byte_of[c] for c in piece) for piece, i in tokenizer["model"]["vocab"].items()}
        self.special = {t["id"] for t in tokenizer["added_tokens"]}

    def decode(self, tokens):
        return b"".join(self.bytes.get(t, b"") for t in tokens if t not in self.special)


def median_filter(x, width):
    pad = width // 2
    if x.shape[-1] <= pad:
        return x
    padded = np.pad(x, [(0, 0)] * (x.ndim - 1) + [(pad, pad)], mode="reflect")
    windows = np.stack([padded[..., k: k + x.shape[-1]] for k in range(width)], axis=-1)
    return np.median(windows, axis=-1)


def dtw(x):
    n, m = x.shape
    cost = np.full((n + 1, m + 1), np.inf)
    trace = -np.ones((n + 1, m + 1))
    cost[0, 0] = 0
    for j in range(1, m + 1):
        for i in range(1, n + 1):
            c0, c1, c2 = cost[i - 1, j - 1], cost[i - 1, j], cost[i, j - 1]
            if c0 <= c1 and c0 <= c2:
                c, t = c0, 0
            elif c1 <= c2:
                c, t = c1, 1
            else:
                c, t = c2, 2
            cost[i, j] = x[i - 1, j - 1] + c
            trace[i, j] = t
    i, j = n, m
    trace[0, :] = 2
    trace[:, 0] = 1
    path = []
    while i > 0 or j > 0:
        path.append((i - 1, j - 1))
        if trace[i, j] == 0:
            i, j = i - 1, j - 1
        elif trace[i, j] == 1:
            i -= 1
        else:
            j -= 1
    path = np.array(path[::-1])
    return path[:, 0], path[:, 1]


def split_words(pieces, tokens):
    """Whole characters first, then words: a piece that starts with a space, is
    ASCII punctuation or a special token begins a word."""
    chars, current = [], []
    for t in tokens:
        current.append(t)
        if t in pieces.special:
            chars.append(("", current))
            current = []
            continue
        try:
            chars.append((pieces.decode(current).decode("utf-8"), current))
            current = []
        except UnicodeDecodeError:
            pass
    if current:
        chars.append((pieces.decode(current).decode("utf-8", errors="replace"), current))
    words = []
    for text, toks in chars:
        stripped = text.strip()
        punctuation = stripped != "" and all(c in string.punctuation for c in stripped)
        special = len(toks) == 1 and toks[0] in pieces.special
        after_special = words and len(words[-1][1]) == 1 and words[-1][1][0] in pieces.special
        if special or text.startswith(" ") or punctuation or not words or after_special:
            words.append([text, list(toks)])
        else:
            words[-1][0] += text
            words[-1][1] += toks
    return words


def merge_punctuation(words):
    """Opening marks join the next word, closing marks the word before; the
    merged word spans the time of both."""
    i = len(words) - 2
    while i >= 0:
        w = words[i]
        if w["word"].startswith(" ") and len(w["word"].strip()) == 1 and w["word"].strip() in OPENING:
            nxt = words[i + 1]
            nxt["word"] = w["word"] + nxt["word"]
            nxt["start"] = w["start"]
            del words[i]
        i -= 1
    i = 1
    while i < len(words):
        t = words[i]["word"]
        if t and not t.startswith(" ") and all(c in CLOSING for c in t):
            words[i - 1]["word"] += t
            words[i - 1]["end"] = words[i]["end"]
            del words[i]
        else:
            i += 1
    return words


def word_times(enc, w, cfg, ids, pieces, heads, segments, language, samples):
    text = [t for seg in segments for t in seg]
    sot = [ids["<|startoftranscript|>"], ids["<|%s|>" % language], ids["<|transcribe|>"]]
    tokens = sot + [ids["<|notimestamps|>"]] + text + [ids["<|endoftext|>"]]
    scores = {}
    decoder(np.array(tokens), enc, w, cfg, scores)
    frames = min(max(1, math.ceil(samples / SAMPLES_PER_FRAME)), enc.shape[0])
    weights = np.stack([scores[(layer, head)][:, :frames] for layer, head in heads])
    weights = np.exp(weights - weights.max(-1, keepdims=True))
    weights /= weights.sum(-1, keepdims=True)
    # Normalised over the whole forced sequence, the text rows cut out afterwards.
    weights = (weights - weights.mean(-2, keepdims=True)) / weights.std(-2, keepdims=True)
    weights = median_filter(weights, MEDIAN_WIDTH)
    matrix = weights.mean(0)[len(sot): -1]
    text_indices, time_indices = dtw(-matrix)
    jumps = np.concatenate([[True], np.diff(text_indices) != 0])
    row_start = time_indices[jumps] / TOKENS_PER_SECOND

    words = []
    for seg in segments:
        words += split_words(pieces, seg)
    words.append(["", [ids["<|endoftext|>"]]])
    out, boundary, last = [], 0, len(row_start) - 1
    for word, toks in words:
        nxt = boundary + len(toks)
        out.append({"word": word, "tokens": toks, "start": float(row_start[min(boundary, last)]),
                    "end": float(row_start[min(nxt, last)])})
        boundary = nxt
    if out and out[-1]["tokens"] == [ids["<|endoftext|>"]]:
        out.pop()
    out = merge_punctuation(out)
    window_end = samples / SAMPLE_RATE
    return [{"word": o["word"], "start": min(o["start"], window_end), "end": min(o["end"], window_end)} for o in out]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("model")
    ap.add_argument("audio")
    ap.add_argument("out")
    ap.add_argument("--tokens", type=int, default=20)
    ap.add_argument("--language", default="en")
    ap.add_argument("--words")
    args = ap.parse_args()

    with open(os.path.join(args.model, "config.json"), encoding="utf-8") as f:
        cfg = json.load(f)
    with open(os.path.join(args.model, "tokenizer.json"), encoding="utf-8") as f:
        tokenizer = json.load(f)
    ids = {t["content"]: t["id"] for t in tokenizer["added_tokens"]}
    w = read_safetensors(os.path.join(args.model, "model.safetensors"))
    audio = np.fromfile(args.audio, dtype="<f4").astype(np.float64)

    mel = log_mel(audio, cfg["num_mel_bins"])
    enc = encoder(mel, w, cfg)
    prefix = [ids["<|startoftranscript|>"], ids["<|%s|>" % args.language], ids["<|transcribe|>"],
              ids["<|notimestamps|>"]]
    tokens = list(prefix)
    first = None
    for _ in range(args.tokens):
        logits = decoder(np.array(tokens), enc, w, cfg)[-1]
        if first is None:
            first = logits
        tokens.append(int(np.argmax(logits)))
    os.makedirs(args.out, exist_ok=True)
    mel.astype("<f4").tofile(os.path.join(args.out, "mel.f32"))
    enc.astype("<f4").tofile(os.path.join(args.out, "encoder.f32"))
    first.astype("<f4").tofile(os.path.join(args.out, "logits.f32"))
    with open(os.path.join(args.out, "greedy.json"), "w") as f:
        json.dump({"prefix": prefix, "tokens": tokens[len(prefix):]}, f)
    if args.words:
        with open(args.words, encoding="utf-8") as f:
            segments = json.load(f)
        with open(os.path.join(args.model, "generation_config.json"), encoding="utf-8") as f:
            heads = json.load(f)["alignment_heads"]
        times = word_times(enc, w, cfg, ids, Pieces(tokenizer), heads, segments, args.language,
                           min(len(audio), N_SAMPLES))
        with open(os.path.join(args.out, "words.json"), "w", encoding="utf-8") as f:
            json.dump(times, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
