// Anchor unit of the platform library; the interfaces themselves are headers.
