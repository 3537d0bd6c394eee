#pragma once

#include <QString>

namespace qs::speech {

// Int8 stores the matrices of both parts in 8 bits; Int8Decoder keeps the
// encoder in floats and stores the decoder's matrices and token embedding in 8 bits.
enum class WeightStorage { Float32, Int8, Int8Decoder };

// The names of the three weight files inside a variant folder.
QString audioEncoderWeights();
QString textDecoderWeights();
QString melSpectrogramWeights();

// Converts a checkpoint in the hub's layout (config.json, generation_config.json,
// model.safetensors, tokenizer.json in sourceFolder) into our three weight
// files in variantFolder. Throws ModelError or FileError.
void convertCheckpoint(const QString &sourceFolder, const QString &variantFolder, WeightStorage storage);

} // namespace qs::speech
