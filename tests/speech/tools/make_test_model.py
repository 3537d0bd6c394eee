#!/usr/bin/env python3
"""Writes a tiny random-weight Whisper-family model in the model hub's layout.

usage: make_test_model.py OUT_DIR [--seed N] [--mels 80|128] [--dtype f32|f16]
                          [--d-model N] [--layers N] [--heads N] [--talkative]

OUT_DIR receives model.safetensors, config.json, generation_config.json and
tokenizer.json (byte-level BPE with the special, language, task and timestamp
tokens). Only python3 and numpy are needed. --talkative makes the tokens that
begin with a space likelier, so the model says many short words, as speech
has, instead of a few that last seconds each.
"""
import argparse
import json
import os
import struct

import numpy as np

LANGUAGES = ["en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr",
             "pl", "ca", "nl", "ar", "sv", "it", "id", "hi", "fi", "vi"]

CORPUS = [
    "the cat sat on the mat and the dog ran to the park",
    "this is the lecture about the theory of numbers",
    "we write the equation on the board and then we solve it",
    "नमस्ते आज हम गणित पढ़ेंगे और यह बहुत आसान है",
    "तो अब हम देखते हैं कि यह कैसे काम करता है",
    "okay so today we will learn, what is this? 1234 5678!",
]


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
    return dict(zip(bs, [chr(c) for c in cs]))


def train_merges(count):
    """A few greedy BPE merges over the corpus's space-prefixed words."""
    table = bytes_to_unicode()
    words = {}
    for line in CORPUS:
        for i, w in enumerate(line.split(" ")):
            text = (" " if i else "") + w
            key = tuple(table[b] for b in text.encode("utf-8"))
            words[key] = words.get(key, 0) + 1
    merges = []
    for _ in range(count):
        pairs = {}
        for word, n in words.items():
            for a, b in zip(word, word[1:]):
                pairs[(a, b)] = pairs.get((a, b), 0) + n
        if not pairs:
            break
        best = max(sorted(pairs), key=lambda p: pairs[p])
        merges.append(best)
        merged = {}
        for word, n in words.items():
            out, i = [], 0
            while i < len(word):
                if i + 1 < len(word) and (word[i], word[i + 1]) == best:
                    out.append(word[i] + word[i + 1])
                    i += 2
                else:
                    out.append(word[i])
                    i += 1
            merged[tuple(out)] = merged.get(tuple(out), 0) + n
        words = merged
    return merges


def build_tokenizer(merge_count=120):
    table = bytes_to_unicode()
    vocab = {}
    for b in range(256):
        vocab[table[b]] = len(vocab)
    merges = train_merges(merge_count)
    for a, b in merges:
        if a + b not in vocab:
            vocab[a + b] = len(vocab)
    specials = ["<|endoftext|>", "<|startoftranscript|>"] + ["<|%s|>" % l for l in LANGUAGES] + \
        ["<|translate|>", "<|transcribe|>", "<|startoflm|>", "<|startofprev|>", "<|nocaptions|>",
         "<|notimestamps|>"] + ["<|%.2f|>" % (i * 0.02) for i in range(1501)]
    added = []
    for s in specials:
        added.append({"id": len(vocab) + len(added), "content": s, "special": True,
                      "single_word": False, "lstrip": False, "rstrip": False, "normalized": False})
    ids = {a["content"]: a["id"] for a in added}
    tokenizer = {
        "version": "1.0",
        "added_tokens": added,
        "pre_tokenizer": {"type": "ByteLevel", "add_prefix_space": False},
        "decoder": {"type": "ByteLevel"},
        "model": {"type": "BPE", "vocab": vocab, "merges": ["%s %s" % m for m in merges]},
    }
    return tokenizer, ids, len(vocab) + len(added)


def sinusoids(length, channels):
    log_inc = np.log(10000) / (channels // 2 - 1)
    inv = np.exp(-log_inc * np.arange(channels // 2))
    t = np.arange(length)[:, None] * inv[None, :]
    return np.concatenate([np.sin(t), np.cos(t)], axis=1)


def make_weights(rng, cfg):
    d, mels, ffn, vocab = cfg["d_model"], cfg["num_mel_bins"], cfg["encoder_ffn_dim"], cfg["vocab_size"]
    w = {}

    def lin(name, n_in, n_out, bias=True, scale=None):
        s = scale if scale is not None else 1.0 / np.sqrt(n_in)
        w[name + ".weight"] = rng.normal(0, s, (n_out, n_in))
        if bias:
            w[name + ".bias"] = rng.normal(0, 0.05, (n_out,))

    def norm(name):
        w[name + ".weight"] = 1.0 + rng.normal(0, 0.1, (d,))
        w[name + ".bias"] = rng.normal(0, 0.05, (d,))

    def attn(name):
        lin(name + ".q_proj", d, d)
        lin(name + ".k_proj", d, d, bias=False)
        lin(name + ".v_proj", d, d)
        lin(name + ".out_proj", d, d)

    e = "model.encoder"
    w[e + ".conv1.weight"] = rng.normal(0, 1.0 / np.sqrt(mels * 3), (d, mels, 3))
    w[e + ".conv1.bias"] = rng.normal(0, 0.05, (d,))
    w[e + ".conv2.weight"] = rng.normal(0, 1.0 / np.sqrt(d * 3), (d, d, 3))
    w[e + ".conv2.bias"] = rng.normal(0, 0.05, (d,))
    w[e + ".embed_positions.weight"] = sinusoids(cfg["max_source_positions"], d)
    for i in range(cfg["encoder_layers"]):
        p = "%s.layers.%d" % (e, i)
        attn(p + ".self_attn")
        norm(p + ".self_attn_layer_norm")
        lin(p + ".fc1", d, ffn)
        lin(p + ".fc2", ffn, d)
        norm(p + ".final_layer_norm")
    norm(e + ".layer_norm")
    dd = "model.decoder"
    w[dd + ".embed_tokens.weight"] = rng.normal(0, 0.5, (vocab, d))
    w[dd + ".embed_positions.weight"] = rng.normal(0, 1.0, (cfg["max_target_positions"], d))
    for i in range(cfg["decoder_layers"]):
        p = "%s.layers.%d" % (dd, i)
        attn(p + ".self_attn")
        norm(p + ".self_attn_layer_norm")
        attn(p + ".encoder_attn")
        norm(p + ".encoder_attn_layer_norm")
        lin(p + ".fc1", d, cfg["decoder_ffn_dim"])
        lin(p + ".fc2", cfg["decoder_ffn_dim"], d)
        norm(p + ".final_layer_norm")
    norm(dd + ".layer_norm")
    return w


def write_safetensors(path, tensors, dtype):
    header, blobs, offset = {}, [], 0
    for name in sorted(tensors):
        a = np.ascontiguousarray(tensors[name], dtype=np.float16 if dtype == "f16" else np.float32)
        raw = a.astype("<f2" if dtype == "f16" else "<f4").tobytes()
        header[name] = {"dtype": "F16" if dtype == "f16" else "F32", "shape": list(a.shape),
                        "data_offsets": [offset, offset + len(raw)]}
        blobs.append(raw)
        offset += len(raw)
    header["__metadata__"] = {"format": "pt"}
    text = json.dumps(header, separators=(",", ":")).encode("utf-8")
    text += b" " * ((8 - len(text) % 8) % 8)
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)))
        f.write(text)
        for b in blobs:
            f.write(b)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--mels", type=int, default=80, choices=[80, 128])
    ap.add_argument("--dtype", default="f32", choices=["f32", "f16"])
    ap.add_argument("--d-model", type=int, default=32)
    ap.add_argument("--layers", type=int, default=2)
    ap.add_argument("--heads", type=int, default=4)
    ap.add_argument("--talkative", action="store_true")
    args = ap.parse_args()

    tokenizer, ids, vocab_size = build_tokenizer()
    d = args.d_model
    cfg = {
        "architectures": ["WhisperForConditionalGeneration"], "model_type": "whisper",
        "d_model": d, "encoder_layers": args.layers, "decoder_layers": args.layers,
        "encoder_attention_heads": args.heads, "decoder_attention_heads": args.heads,
        "encoder_ffn_dim": 4 * d, "decoder_ffn_dim": 4 * d, "num_mel_bins": args.mels,
        "max_source_positions": 1500, "max_target_positions": 448, "vocab_size": vocab_size,
        "activation_function": "gelu", "scale_embedding": False,
        "eos_token_id": ids["<|endoftext|>"], "bos_token_id": ids["<|endoftext|>"],
        "decoder_start_token_id": ids["<|startoftranscript|>"],
    }
    gen = {
        "alignment_heads": [[args.layers - 1, 0], [args.layers - 1, args.heads - 1], [0, 1]],
        "lang_to_id": {"<|%s|>" % l: ids["<|%s|>" % l] for l in LANGUAGES},
        "task_to_id": {"transcribe": ids["<|transcribe|>"], "translate": ids["<|translate|>"]},
        "decoder_start_token_id": ids["<|startoftranscript|>"],
        "eos_token_id": ids["<|endoftext|>"],
        "no_timestamps_token_id": ids["<|notimestamps|>"],
        "prev_sot_token_id": ids["<|startofprev|>"],
        "is_multilingual": True,
        "max_initial_timestamp_index": 50,
        "suppress_tokens": [1, 2, 7, 8, 9, 10, 14, 25, 26, 27, 28, 29, 31],
        "begin_suppress_tokens": [220, ids["<|endoftext|>"]],
    }
    rng = np.random.default_rng(args.seed)
    os.makedirs(args.out, exist_ok=True)
    weights = make_weights(rng, cfg)
    if args.talkative:
        space = bytes_to_unicode()[ord(" ")]
        for text, i in tokenizer["model"]["vocab"].items():
            if text.startswith(space):
                weights["model.decoder.embed_tokens.weight"][i] *= 1.5
    write_safetensors(os.path.join(args.out, "model.safetensors"), weights, args.dtype)
    for name, doc in [("config.json", cfg), ("generation_config.json", gen), ("tokenizer.json", tokenizer)]:
        with open(os.path.join(args.out, name), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
