// Placeholder translation unit for a stage that has no code yet.
