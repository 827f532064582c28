// An input file the wizard starts from: a point file a handheld delivered (".pps"), or an
// intermediate signature file (".glyi") whose image and user name the wizard takes over.
#pragma once

namespace wizard {

struct WizardData;

// Makes the file's capture source the input source of `data`. A point file is also remembered
// as the device file, to be deleted once the signature file is saved. 0 on success, -1 when the
// name is neither kind or the file cannot be read.
int LoadInputFile(WizardData& data, const char* name);

// Makes the point file at `path` the input source, to be deleted once the signature file is saved;
// false when it cannot be shown.
bool UseDeliveredSignature(WizardData& data, const char* path);

}  // namespace wizard
