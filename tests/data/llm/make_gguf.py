#!/usr/bin/python3
"""Writes small GGUF language models for the local-engine tests, with the standard library only.

make_gguf.py OUTPUT VARIANT [PIECE...]
  random     a llama-architecture model (2 layers, embedding width 64) with random weights, an SPM
             vocabulary with byte tokens, the ChatML template and "general.name"
  nameless   the same without "general.name" and with a template no formatter knows
  scripted   the same vocabulary and template with weights that make each PIECE follow the one
             before it, whatever came earlier: "O k </s>" answers "Ok" and ends, "a b c a" answers
             "abcabc..." for ever. A token that is no PIECE's predecessor is followed by the first.
The weights come from a fixed seed, so every run writes the same bytes.
"""
import random
import struct
import sys

ALIGNMENT = 32
N_EMBD, N_LAYERS, N_HEAD, N_FF = 64, 2, 4, 128
CHATML = ("{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + "
          "'<|im_end|>' + '\\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}")

GGUF_U32, GGUF_I32, GGUF_F32, GGUF_STRING, GGUF_ARRAY = 4, 5, 6, 8, 9


def text(value):
    data = value.encode("utf-8")
    return struct.pack("<Q", len(data)) + data


def kv(key, kind, value):
    out = text(key) + struct.pack("<I", kind)
    if kind == GGUF_U32:
        return out + struct.pack("<I", value)
    if kind == GGUF_F32:
        return out + struct.pack("<f", value)
    if kind == GGUF_STRING:
        return out + text(value)
    element_kind, elements = value
    out += struct.pack("<IQ", element_kind, len(elements))
    for element in elements:
        if element_kind == GGUF_STRING:
            out += text(element)
        elif element_kind == GGUF_F32:
            out += struct.pack("<f", element)
        else:
            out += struct.pack("<i", element)
    return out


def vocabulary():
    tokens = [("<unk>", 2), ("<s>", 3), ("</s>", 3)]
    tokens += [("<0x%02X>" % byte, 6) for byte in range(256)]
    tokens += [("<|im_start|>", 3), ("<|im_end|>", 3)]
    pieces = ["\u2581"] + [chr(c) for c in range(ord("a"), ord("z") + 1)] + [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    pieces += ["\u2581" + chr(c) for c in range(ord("a"), ord("z") + 1)] + ["user", "system", "assistant", "<|", "|>", "im", "_end", "|>\n"]
    tokens += [(piece, 1) for piece in pieces]
    return tokens


# The scripted model's margin: the chosen token's logit over every other one.
SCRIPT_MARGIN = 60.0


def scripted_weights(tokens, script):
    """Embeddings and output rows of a model whose next token depends only on the current one.

    Attention and feed-forward outputs are zero, so the last hidden state is the normalised
    embedding of the current token. Each predecessor in the script gets its own embedding axis
    (axis 0 is shared by every other token), and the output row of its successor points along it.
    """
    ids = {name: index for index, (name, _) in enumerate(tokens)}
    chain = [ids[piece] for piece in script]
    successors = {}
    for before, after in zip(chain, chain[1:]):
        if successors.setdefault(before, after) != after:
            sys.exit("make_gguf.py: %s has two successors" % tokens[before][0])
    if len(successors) >= N_EMBD:
        sys.exit("make_gguf.py: a script has at most %d predecessors" % (N_EMBD - 1))
    axis = {token: index + 1 for index, token in enumerate(successors)}
    n_vocab = len(tokens)
    embedding = [0.0] * (N_EMBD * n_vocab)
    for token in range(n_vocab):
        embedding[token * N_EMBD + axis.get(token, 0)] = 1.0
    output = [0.0] * (N_EMBD * n_vocab)
    # The normalised hidden state is sqrt(N_EMBD) along its axis.
    weight = SCRIPT_MARGIN / N_EMBD ** 0.5
    output[chain[0] * N_EMBD] = weight
    for before, after in successors.items():
        output[after * N_EMBD + axis[before]] = weight
    return embedding, output


def write(path, variant, script=()):
    rng = random.Random(20250502)
    tokens = vocabulary()
    n_vocab = len(tokens)
    metadata = [
        kv("general.architecture", GGUF_STRING, "llama"),
        kv("general.file_type", GGUF_U32, 0),
        kv("llama.context_length", GGUF_U32, 2048),
        kv("llama.embedding_length", GGUF_U32, N_EMBD),
        kv("llama.block_count", GGUF_U32, N_LAYERS),
        kv("llama.feed_forward_length", GGUF_U32, N_FF),
        kv("llama.attention.head_count", GGUF_U32, N_HEAD),
        kv("llama.attention.head_count_kv", GGUF_U32, N_HEAD),
        kv("llama.rope.dimension_count", GGUF_U32, N_EMBD // N_HEAD),
        kv("llama.attention.layer_norm_rms_epsilon", GGUF_F32, 1e-5),
        kv("tokenizer.ggml.model", GGUF_STRING, "llama"),
        kv("tokenizer.ggml.tokens", GGUF_ARRAY, (GGUF_STRING, [t for t, _ in tokens])),
        kv("tokenizer.ggml.scores", GGUF_ARRAY, (GGUF_F32, [-float(i) / n_vocab for i in range(n_vocab)])),
        kv("tokenizer.ggml.token_type", GGUF_ARRAY, (GGUF_I32, [k for _, k in tokens])),
        kv("tokenizer.ggml.bos_token_id", GGUF_U32, 1),
        kv("tokenizer.ggml.eos_token_id", GGUF_U32, 2),
        kv("tokenizer.ggml.unknown_token_id", GGUF_U32, 0),
    ]
    if variant == "nameless":
        metadata += [kv("tokenizer.chat_template", GGUF_STRING, "{{ nothing a formatter knows }}")]
    else:
        metadata += [kv("general.name", GGUF_STRING, "qelt-tiny"), kv("tokenizer.chat_template", GGUF_STRING, CHATML)]

    shapes = [("token_embd.weight", (N_EMBD, n_vocab)), ("output_norm.weight", (N_EMBD,)), ("output.weight", (N_EMBD, n_vocab))]
    for layer in range(N_LAYERS):
        prefix = "blk.%d." % layer
        shapes += [(prefix + "attn_norm.weight", (N_EMBD,)), (prefix + "attn_q.weight", (N_EMBD, N_EMBD)),
                   (prefix + "attn_k.weight", (N_EMBD, N_EMBD)), (prefix + "attn_v.weight", (N_EMBD, N_EMBD)),
                   (prefix + "attn_output.weight", (N_EMBD, N_EMBD)), (prefix + "ffn_norm.weight", (N_EMBD,)),
                   (prefix + "ffn_gate.weight", (N_EMBD, N_FF)), (prefix + "ffn_up.weight", (N_EMBD, N_FF)),
                   (prefix + "ffn_down.weight", (N_FF, N_EMBD))]
    fixed = {}
    if variant == "scripted":
        fixed["token_embd.weight"], fixed["output.weight"] = scripted_weights(tokens, script)
    infos, blobs, offset = b"", [], 0
    for name, shape in shapes:
        count = 1
        for dim in shape:
            count *= dim
        if name.endswith("norm.weight"):
            values = [1.0] * count
        elif variant != "scripted":
            values = [rng.gauss(0.0, 0.5) for _ in range(count)]
        elif name in fixed:
            values = fixed[name]
        else:
            values = [0.0] * count
        blob = struct.pack("<%df" % count, *values)
        infos += text(name) + struct.pack("<I", len(shape)) + b"".join(struct.pack("<Q", d) for d in shape)
        infos += struct.pack("<IQ", 0, offset)
        blobs.append(blob + b"\0" * (-len(blob) % ALIGNMENT))
        offset += len(blobs[-1])
    header = b"GGUF" + struct.pack("<IQQ", 3, len(shapes), len(metadata)) + b"".join(metadata) + infos
    header += b"\0" * (-len(header) % ALIGNMENT)
    with open(path, "wb") as out:
        out.write(header + b"".join(blobs))


if __name__ == "__main__":
    write(sys.argv[1], sys.argv[2], sys.argv[3:])
