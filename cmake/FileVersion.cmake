# Placeholder: replaced by the version-section helper.
