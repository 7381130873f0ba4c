// Anchor unit of the test fakes library; the fakes themselves live beside it.
