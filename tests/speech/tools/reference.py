#!/usr/bin/env python3
"""Independent float64 reference of the log-mel front end and the forward pass.

usage: reference.py MODEL_DIR AUDIO OUT_DIR [--tokens N] [--language CODE]

MODEL_DIR is a model in the hub's layout (see make_test_model.py); AUDIO holds
little-endian float32 samples at 16 kHz (at most 30 s). OUT_DIR receives
  mel.f32      n_mels x 3000 log-mel values
  encoder.f32  1500 x d_model encoder output
  logits.f32   vocab logits after <|startoftranscript|><|lang|><|transcribe|><|notimestamps|>
  greedy.json  {"prefix": [...], "tokens": [...]} N argmax steps with no logit filters
"""
import argparse
import json
import os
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


def attention(xq, xkv, w, p, heads, causal):
    q, k, v = linear(xq, w, p + ".q_proj"), linear(xkv, w, p + ".k_proj"), linear(xkv, w, p + ".v_proj")
    n, d = q.shape
    hd = d // heads
    out = np.zeros_like(q)
    for h in range(heads):
        s = slice(h * hd, (h + 1) * hd)
        a = (q[:, s] @ k[:, s].T) / np.sqrt(hd)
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


def decoder(tokens, audio, w, cfg):
    d = "model.decoder"
    x = w[d + ".embed_tokens.weight"][tokens] + w[d + ".embed_positions.weight"][: len(tokens)]
    heads = cfg["decoder_attention_heads"]
    for i in range(cfg["decoder_layers"]):
        p = "%s.layers.%d" % (d, i)
        h = layer_norm(x, w, p + ".self_attn_layer_norm")
        x = x + attention(h, h, w, p + ".self_attn", heads, True)
        h = layer_norm(x, w, p + ".encoder_attn_layer_norm")
        x = x + attention(h, audio, w, p + ".encoder_attn", heads, False)
        h = layer_norm(x, w, p + ".final_layer_norm")
        x = x + linear(gelu(linear(h, w, p + ".fc1")), w, p + ".fc2")
    x = layer_norm(x, w, d + ".layer_norm")
    return x @ w[d + ".embed_tokens.weight"].T


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("model")
    ap.add_argument("audio")
    ap.add_argument("out")
    ap.add_argument("--tokens", type=int, default=20)
    ap.add_argument("--language", default="en")
    args = ap.parse_args()

    with open(os.path.join(args.model, "config.json"), encoding="utf-8") as f:
        cfg = json.load(f)
    with open(os.path.join(args.model, "tokenizer.json"), encoding="utf-8") as f:
        ids = {t["content"]: t["id"] for t in json.load(f)["added_tokens"]}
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


if __name__ == "__main__":
    main()
